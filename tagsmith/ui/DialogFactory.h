// One place where every dialog of the tool is created, keyed by its class name
// ("T_frmPrinterInformation", "T_frmParaSet_W72", ...). The function dispatch asks the factory
// for the class it has chosen, so a dialog plugs in by registering itself and the dispatch never
// changes.
//
// A dialog registers itself in its own .cpp with
//
//     TAGSMITH_REGISTER_DIALOG(T_frmParaSet_W72)
//
// which needs a constructor taking the parent widget. The program links the window library as a
// whole archive, so these registrations are never dropped by the linker; a test that wants them
// links the same way (or registers what it needs itself).
//
// Values the dispatch hands to a dialog before showing it travel as Qt properties of the dialog
// object, read by the dialog in its show handling:
//   "PaperWidth" (QString)  T_frmPrintTextLabel: the paper-width text of the current type.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QWidget;

class DialogFactory {
public:
    using Creator = std::function<QDialog*(QWidget* parent)>;
    // Shows a dialog modally and answers its result; replaceable so tests can run the dispatch
    // without an event loop.
    using ModalRunner = std::function<int(QDialog* dialog)>;

    static DialogFactory& Instance();

    // Registers (or replaces) the creator of a class name. Answers true so it can initialise a
    // static flag.
    bool Register(const QString& className, Creator creator);
    void Unregister(const QString& className);
    bool IsRegistered(const QString& className) const;
    QStringList RegisteredNames() const;

    // A new dialog of that class owned by parent; null when the class is not registered.
    QDialog* Create(const QString& className, QWidget* parent) const;

    // Shows the dialog modally (exec) unless a runner was installed.
    int ShowModal(QDialog* dialog) const;
    // Null restores exec.
    void SetModalRunner(ModalRunner runner);

private:
    DialogFactory() = default;
    std::map<QString, Creator> creators_;
    ModalRunner runner_;
};

#define TAGSMITH_DIALOG_CONCAT_INNER(a, b) a##b
#define TAGSMITH_DIALOG_CONCAT(a, b) TAGSMITH_DIALOG_CONCAT_INNER(a, b)
#define TAGSMITH_REGISTER_DIALOG(ClassName)                                                                    \
    namespace {                                                                                                \
    [[maybe_unused]] const bool TAGSMITH_DIALOG_CONCAT(registered_, ClassName) =                               \
        DialogFactory::Instance().Register(QStringLiteral(#ClassName),                                         \
                                           [](QWidget* parent) -> QDialog* { return new ClassName(parent); }); \
    }
