/*
 * Small helpers that create named buttons, labels and button rows for the tool windows and set
 * their icon.
 */
#include "ToolWindowBuilders.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "mdlGlobal.h"

namespace tools {

QPushButton* NewButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // In a dialog, Qt makes push buttons auto-default, so Enter in an edit could press one; both
    // settings are switched off to prevent that.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* NewLabel(QWidget* parent, const char* objectName, QWidget* buddy)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    if (buddy) label->setBuddy(buddy);
    return label;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, QWidget* leading)
{
    auto* row = new QHBoxLayout;
    // The stretch keeps the leading widget at the left and pushes the buttons to the right.
    if (leading) row->addWidget(leading);
    row->addStretch();
    for (QWidget* button : buttons) row->addWidget(button);
    return row;
}

void LoadWindowIcon(QWidget* window)
{
    const QString path = IconsFolder() + QStringLiteral("icon.ico");
    // Without the file the window keeps the icon it has.
    if (QFileInfo::exists(path)) window->setWindowIcon(QIcon(path));
}

}  // namespace tools
