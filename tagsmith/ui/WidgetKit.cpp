/*
 * Builds the widgets and layouts that dialogs share and looks controls up by object name. The
 * factories create each widget under a parent, which owns it, and name it with the string that
 * FindControl and MissingControls later search for. AddSetCloseRow combines NewButton and
 * ButtonRow, so its buttons get the same treatment against Enter as single ones. Labelled rows
 * keep their position in a dynamic property on the grid itself, so successive calls on one grid
 * append without the caller counting.
 */
#include "WidgetKit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVariant>
#include <QtMath>
#include <QtDebug>

#include "mdlGlobal.h"

namespace ui {

namespace {
// The next free row of a grid: QGridLayout::rowCount() answers 1 for an empty grid.
const char* const NextRowProperty = "tagsmithNextRow";

// A combo box whose size hint is computed afresh from the entries at each call. Changes in the
// model call updateGeometry, which makes the surrounding layout ask for the hint again.
class FittingComboBox : public QComboBox {
public:
    explicit FittingComboBox(QWidget* parent) : QComboBox(parent)
    {
        QAbstractItemModel* entries = model();
        // These two signals have the same signature and fit one loop; dataChanged and modelReset
        // differ in type and need connects of their own. All four watch the model present at
        // construction, not one set later.
        for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(entries, changed, this, &QWidget::updateGeometry);
        connect(entries, &QAbstractItemModel::dataChanged, this, &QWidget::updateGeometry);
        connect(entries, &QAbstractItemModel::modelReset, this, &QWidget::updateGeometry);
    }
    QSize sizeHint() const override { return FittingSize(); }

private:
    // Measured as Qt measures for AdjustToContents (entries without icons): the widest entry in
    // the style's frame, an empty list as wide as seven x.
    QSize FittingSize() const
    {
        const QFontMetrics metrics = fontMetrics();
        int width = count() == 0 ? 7 * metrics.horizontalAdvance(QLatin1Char('x')) : 0;
        for (int i = 0; i < count(); ++i) width = std::max(width, metrics.boundingRect(itemText(i)).width());
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Text height is rounded up and held to at least 14 before 2 is added: a font 12.3 high
        // gives 16, one 17.2 high gives 20.
        const QSize contents(width, std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    }
};
}  // namespace

QComboBox* NewFittingCombo(QWidget* parent, const char* objectName, int minimumWidth)
{
    auto* combo = new FittingComboBox(parent);
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->setMinimumWidth(minimumWidth);
    return combo;
}

void NoDefault(QPushButton* button)
{
    if (!button) return;
    // A push button in a QDialog starts as auto-default, so clearing only the default flag would
    // let it take Enter again once focused.
    button->setAutoDefault(false);
    button->setDefault(false);
}

void EnterNeverWrites(QWidget* window)
{
    if (!window) return;
    for (QPushButton* button : window->findChildren<QPushButton*>()) NoDefault(button);
}

QPushButton* NewButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    NoDefault(button);
    return button;
}

QLabel* NewLabel(QWidget* parent, const char* objectName, const QString& fixedText, QWidget* buddy)
{
    auto* label = new QLabel(fixedText, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    if (buddy) label->setBuddy(buddy);
    return label;
}

void NameControl(QLabel* label, QWidget* control, const QString& text)
{
    label->setText(text);
    label->setBuddy(control);
    control->setAccessibleName(text);
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, QWidget* leading)
{
    // The row has no parent yet; the caller must add it to a layout, which then takes it over.
    auto* row = new QHBoxLayout;
    if (leading) row->addWidget(leading);
    row->addStretch(1);
    for (QWidget* button : buttons) row->addWidget(button);
    return row;
}

SetCloseButtons AddSetCloseRow(QWidget* dialog, QBoxLayout* outer)
{
    SetCloseButtons row{NewButton(dialog, "btnSet"), NewButton(dialog, "btnClose")};
    for (QPushButton* button : {row.set, row.close}) button->setMinimumWidth(90);
    outer->addLayout(ButtonRow({row.set, row.close}));
    return row;
}

void AddLabelledRow(QGridLayout* grid, QLabel* label, QWidget* control, QWidget* after)
{
    if (!grid || !control) return;
    // An unset property reads as 0, so the first call fills row 0 and stores 1, the next fills row
    // 1. Rows added to the grid by other means are not counted.
    const int row = grid->property(NextRowProperty).toInt();
    grid->setProperty(NextRowProperty, row + 1);
    if (!label) {
        grid->addWidget(control, row, 0, 1, 3);
        return;
    }
    // With a PinEdit the buddy becomes its inner line edit, because that is its focus proxy.
    label->setBuddy(control->focusProxy() ? control->focusProxy() : control);
    grid->addWidget(label, row, 0);
    if (!after) {
        grid->addWidget(control, row, 1, Qt::AlignLeft);
        return;
    }
    // The control and what follows it share one cell, so the two stay together however wide
    // the column grows.
    auto* pair = new QHBoxLayout;
    pair->addWidget(control);
    pair->addWidget(after);
    pair->addStretch(1);
    grid->addLayout(pair, row, 1, 1, 2);
}

AddressRow NewAddressRow(QWidget* parent, const QString& stem, int spacing)
{
    AddressRow address;
    address.row = new QWidget(parent);
    auto* line = new QHBoxLayout(address.row);
    line->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) line->setSpacing(spacing);
    for (int i = 0; i < 4; ++i) {
        // Names count from 1 while octets counts from 0: stem "ip" puts ip1 in octets[0], and the
        // first dot is lblDot_ip2.
        const QString name = stem + QString::number(i + 1);
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), address.row);
            dot->setObjectName(QStringLiteral("lblDot_") + name);
            line->addWidget(dot);
        }
        auto* edit = new QLineEdit(address.row);
        edit->setObjectName(name);
        line->addWidget(edit);
        address.octets[i] = edit;
    }
    line->addStretch(1);
    return address;
}

void SetFixedDialogFlags(QWidget* dialog)
{
    // setWindowFlags replaces the earlier flags and hides a visible window, so call this before
    // showing the dialog.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void LoadWindowIcon(QWidget* window)
{
    const QString path = IconsFolder() + QStringLiteral("icon.ico");
    if (QFileInfo::exists(path)) window->setWindowIcon(QIcon(path));
}

QWidget* FindControl(const QWidget* window, const QString& name)
{
    // An empty name is not passed on, since findChild without a name accepts any child widget. A
    // null window gives null with no warning, as there is no window to name.
    QWidget* control = name.isEmpty() || !window ? nullptr : window->findChild<QWidget*>(name);
    if (!control && window)
        qWarning().noquote() << QStringLiteral("%1 has no control named \"%2\"")
                                    .arg(window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                                        : window->objectName(),
                                         name);
    return control;
}

QStringList MissingControls(const QWidget* window, const QStringList& names)
{
    QStringList missing;
    // Unlike FindControl this logs nothing. A null window makes each name missing, an empty name
    // counts as missing, and a repeated one is listed again.
    for (const QString& name : names)
        if (!window || name.isEmpty() || !window->findChild<QWidget*>(name)) missing.append(name);
    return missing;
}

}  // namespace ui
