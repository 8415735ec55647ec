// The one adapter between a control and its value, which both setting-dialog frames use: each
// kind of control read and shown, lists changed without emitted, other controls refused.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ControlValue.h"
#include "WidgetKit.h"
#include "RadioGroup.h"

namespace {

QStringList Abc() { return {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}; }

// Each case hands ReadControl a box and a text that already hold marker values, so the table can
// tell a member the read filled from one it left alone. Only the edit may change the text.
TEST(ControlValue, ReadsWhatEachKindOfControlShows)
{
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->addItems(Abc());
    combo->setCurrentIndex(2);
    auto* radio = new RadioGroup(&window);
    radio->setItems({QStringLiteral("off"), QStringLiteral("on")});
    radio->setItemIndex(1);
    auto* check = new QCheckBox(&window);
    check->setChecked(true);
    auto* edit = new QLineEdit(QStringLiteral("-12"), &window);

    // A radio group fills the entries only when the box has none: with an empty list before the
    // read they become off and on, with a, b, c they stay a, b, c. The index is 1 either way.
    const struct {
        const char* what;
        QWidget* control;
        QStringList itemsBefore;  // what the value held before the read
        QStringList items;
        int itemIndex;
        QString text;
    } cases[] = {
        {"combo", combo, {}, Abc(), 2, QStringLiteral("old")},
        {"radio, entries from its buttons", radio, {}, {QStringLiteral("off"), QStringLiteral("on")}, 1, QStringLiteral("old")},
        {"radio, entries of the model kept", radio, Abc(), Abc(), 1, QStringLiteral("old")},
        {"check", check, {}, {}, 1, QStringLiteral("old")},
        {"edit", edit, {}, {}, 7, QStringLiteral("-12")},
    };
    for (const auto& c : cases) {
        ChoiceBox box;
        box.items = c.itemsBefore;
        // None of the controls can show position 7, so a 7 left over, as in the edit case, proves
        // the index was not written.
        box.itemIndex = 7;
        QString text = QStringLiteral("old");
        ASSERT_TRUE(ui::ReadControl(c.control, box, text)) << c.what;
        EXPECT_EQ(box.items, c.items) << c.what;
        EXPECT_EQ(box.itemIndex, c.itemIndex) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// The controls start in a state that each write really changes, for example the check box on and
// then written as 0, so a write that let signals through would raise the counter.
TEST(ControlValue, ShowsTheValueAndKeepsListsQuiet)
{
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->addItems(Abc());
    auto* radio = new RadioGroup(&window);
    radio->setItems({QStringLiteral("off"), QStringLiteral("on")});
    radio->setItemIndex(0);
    auto* check = new QCheckBox(&window);
    check->setChecked(true);
    auto* edit = new QLineEdit(&window);
    // Connected after the controls are filled, so the signals of the setup are not counted. The
    // edit has no connection here and only its text is checked.
    int emitted = 0;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++emitted; });
    QObject::connect(radio, &RadioGroup::itemIndexChanged, [&] { ++emitted; });
    QObject::connect(check, &QCheckBox::toggled, [&] { ++emitted; });

    auto box = [](QStringList items, int index) {
        ChoiceBox value;
        value.items = std::move(items);
        value.itemIndex = index;
        return value;
    };
    // Same entries: only the position moves.
    ASSERT_TRUE(ui::WriteControl(combo, box(Abc(), 1), {}));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    // Other entries replace the combo's; a position past them selects nothing.
    ASSERT_TRUE(ui::WriteControl(combo, box({QStringLiteral("x"), QStringLiteral("y")}, 1), {}));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("x"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("y"));
    // Same two entries, but position 5 lies past the last valid position 1, so the earlier
    // selection y has to go.
    ASSERT_TRUE(ui::WriteControl(combo, box({QStringLiteral("x"), QStringLiteral("y")}, 5), {}));
    EXPECT_EQ(combo->currentIndex(), -1);
    // Not read: nothing selected.
    ASSERT_TRUE(ui::WriteControl(radio, box({}, -1), {}));
    EXPECT_EQ(radio->itemIndex(), -1);
    ASSERT_TRUE(ui::WriteControl(check, box({}, 0), {}));
    // A check box takes its state from the index: 0 is off, and the entries may stay empty.
    EXPECT_FALSE(check->isChecked());
    ASSERT_TRUE(ui::WriteControl(edit, box({}, -1), QStringLiteral("PRN-1")));
    EXPECT_EQ(edit->text(), QStringLiteral("PRN-1"));
    EXPECT_EQ(emitted, 0);
}

TEST(ControlValue, OtherControlsAreRefusedAndLeftAlone)
{
    QLabel label(QStringLiteral("caption"));
    ChoiceBox box;
    box.items = Abc();
    box.itemIndex = 1;
    QString text = QStringLiteral("kept");
    // The casts give both pointers one type, which the braced list needs. The null pointer must be
    // refused in the same way as the label.
    for (QWidget* control : {static_cast<QWidget*>(&label), static_cast<QWidget*>(nullptr)}) {
        EXPECT_FALSE(ui::ReadControl(control, box, text));
        EXPECT_FALSE(ui::WriteControl(control, box, text));
    }
    EXPECT_EQ(box.items, Abc());
    EXPECT_EQ(box.itemIndex, 1);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(label.text(), QStringLiteral("caption"));
}

}  // namespace

namespace {

// The dialogs' lists follow their entries as QComboBox::AdjustToContents does, without building
// the popup up front: the same size as Qt's own for each list, also after the entries change.
TEST(FittingCombo, MeasuresAsAdjustToContentsAsTheEntriesChange)
{
    QWidget window;
    QComboBox* fitting = ui::NewFittingCombo(&window, "cmbFitting", 40);
    auto* reference = new QComboBox(&window);
    reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The same two combos go through all the lists in turn, so a size remembered from an earlier
    // list would show. The last list is short again, which catches a combo that only grows.
    const QStringList lists[] = {
        {},
        {QStringLiteral("1")},
        {QStringLiteral("USA(USA)"), QStringLiteral("Windows 1252 Latin I(1252)"), QStringLiteral("W")},
        {QStringLiteral("简体中文"), QStringLiteral("English")},
        {QStringLiteral("ON"), QStringLiteral("OFF")},
    };
    for (const QStringList& entries : lists) {
        for (QComboBox* combo : {fitting, reference}) {
            combo->clear();
            combo->addItems(entries);
        }
        EXPECT_EQ(fitting->sizeHint(), reference->sizeHint()) << entries.join(u',').toStdString();
        EXPECT_EQ(fitting->minimumSizeHint(), reference->minimumSizeHint()) << entries.join(u',').toStdString();
    }
    // A renamed entry counts too.
    fitting->setItemText(0, QStringLiteral("a much longer entry than before"));
    // Renaming changes no entry count, so a size refreshed only on insert or remove would fail
    // here.
    reference->setItemText(0, QStringLiteral("a much longer entry than before"));
    EXPECT_EQ(fitting->sizeHint(), reference->sizeHint());
    EXPECT_EQ(fitting->objectName(), "cmbFitting");
    EXPECT_EQ(fitting->minimumWidth(), 40);
}

TEST(FittingCombo, AShownWindowMakesRoomForNewEntries)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // With this constraint the window follows the layout's size hint, so a wider combo makes the
    // window grow instead of being squeezed into the old width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QComboBox* combo = ui::NewFittingCombo(&window, "cmbFitting", 40);
    layout->addWidget(combo);
    combo->addItems({QStringLiteral("1"), QStringLiteral("2")});
    window.show();
    QCoreApplication::sendPostedEvents();
    const int before = combo->width();
    combo->clear();
    combo->addItems({QStringLiteral("Windows 1252 Latin I(1252)")});
    // Layout requests are posted, not handled at once. Without this call the combo would still
    // have the width taken for the entries 1 and 2.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(combo->width(), before);
    EXPECT_EQ(combo->width(), combo->sizeHint().width());
}

}  // namespace
