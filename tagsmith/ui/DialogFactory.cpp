/*
 * Keeps a map from class name to creator function and makes and shows dialogs from it. The single
 * instance is built on first use, so registrations that run during static initialisation find it
 * ready, whatever the order of the source files.
 */
#include "DialogFactory.h"

#include <QWidget>

DialogFactory& DialogFactory::Instance()
{
    static DialogFactory factory;
    return factory;
}

bool DialogFactory::Register(const QString& className, Creator creator)
{
    // An empty creator is refused here because calling an empty std::function in Create would
    // throw.
    if (className.isEmpty() || !creator) return false;
    creators_[className] = std::move(creator);
    return true;
}

void DialogFactory::Unregister(const QString& className) { creators_.erase(className); }

bool DialogFactory::IsRegistered(const QString& className) const { return creators_.count(className) != 0; }

QStringList DialogFactory::RegisteredNames() const
{
    QStringList names;
    for (const auto& entry : creators_) names.append(entry.first);
    return names;
}

QDialog* DialogFactory::Create(const QString& className, QWidget* parent) const
{
    auto found = creators_.find(className);
    if (found == creators_.end()) return nullptr;
    return found->second(parent);
}

int DialogFactory::ShowModal(QDialog* dialog) const
{
    if (!dialog) return QDialog::Rejected;
    if (runner_) return runner_(dialog);
    return dialog->exec();
}

void DialogFactory::SetModalRunner(ModalRunner runner) { runner_ = std::move(runner); }
