// Text a user typed for a printer to print (the test texts, a font's sample): whether it goes
// into the job so that the printer prints it as typed.
#pragma once

#include <QString>

// The first character of text that a job in the printer language of protocol would not print
// as typed, or -1: one that ends or escapes the text field the line stands in (TSPL and EPL
// quote it; EPL escapes with "\"; ZPL starts commands with "^" and "~"), or one that codePage
// lacks (it would go out as "?"). Line breaks are fine: each line goes in a field of its own.
int FirstUnprintableCharacter(int protocol, const QString& text, int codePage);
// Why text cannot be printed as typed, in words of the interface language and naming the
// character; empty when it can.
QString UnprintableTextError(int protocol, const QString& text, int codePage);
// Shows UnprintableTextError as an error and answers true when there is one: the caller then
// sends nothing.
bool RefuseUnprintableText(int protocol, const QString& text, int codePage);
