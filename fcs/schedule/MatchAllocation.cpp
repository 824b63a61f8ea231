/*
 * Dialog asking how many fields share the schedule (one to four) and which of them this station
 * runs, with a panel listing the matches that field gets. Each radio button stores its zero-based
 * choice in m_nFieldCount or m_nField and calls refresh. refresh clamps both values, syncs the
 * checked buttons, hides field choices beyond the count and rewrites the panel from explanation.
 * Every widget is also recorded in m_controls under a fixed number.
 */
#include "fcs/schedule/MatchAllocation.h"

#include "fcs/resources/StringTable.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kFirstCountButton = 247;
constexpr int kFirstFieldButton = 251;
constexpr int kExplanation = 255;
constexpr int kFieldQuestion = 256;
constexpr int kOk = 1;
}

CMatchAllocation::CMatchAllocation(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Str(4131));
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(Str(4126), this);
    auto* layout = new QVBoxLayout(group);

    auto* countQuestion = new QLabel(Str(4127), group);
    layout->addWidget(countQuestion);
    auto* countRow = new QHBoxLayout;
    // Separate button groups let each row be exclusive on its own; otherwise auto-exclusive radio
    // buttons sharing the group box as parent would act as one set of eight.
    auto* countGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::number(i + 1), group);
        button->setAccessibleName(i == 0 ? QStringLiteral("1 field") : QStringLiteral("%1 fields").arg(i + 1));
        countGroup->addButton(button, i);
        countRow->addWidget(button);
        m_countButtons[i] = button;
        m_controls.insert(kFirstCountButton + i, button);
        connect(button, &QRadioButton::clicked, this, [this, i] {
            m_nFieldCount = i;
            refresh();
        });
    }
    countRow->addStretch();
    // The label's mnemonic moves focus to the first button of its row.
    countQuestion->setBuddy(m_countButtons[0]);
    layout->addLayout(countRow);

    m_fieldQuestion = new QLabel(Str(4128), group);
    layout->addWidget(m_fieldQuestion);
    auto* fieldRow = new QHBoxLayout;
    auto* fieldGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::number(i + 1), group);
        button->setAccessibleName(QStringLiteral("Field %1").arg(i + 1));
        fieldGroup->addButton(button, i);
        fieldRow->addWidget(button);
        m_fieldButtons[i] = button;
        m_controls.insert(kFirstFieldButton + i, button);
        connect(button, &QRadioButton::clicked, this, [this, i] {
            m_nField = i;
            refresh();
        });
    }
    fieldRow->addStretch();
    m_fieldQuestion->setBuddy(m_fieldButtons[0]);
    layout->addLayout(fieldRow);

    m_explanation = new QLabel(group);
    m_explanation->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_explanation->setWordWrap(true);
    m_explanation->setMinimumHeight(40);
    m_explanation->setAccessibleDescription(QStringLiteral("Matches on this field"));
    layout->addWidget(m_explanation);
    root->addWidget(group);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    okRow->addStretch();
    root->addLayout(okRow);

    m_controls.insert(kExplanation, m_explanation);
    m_controls.insert(kFieldQuestion, m_fieldQuestion);
    m_controls.insert(kOk, ok);
    // Sets the initial checked buttons and panel text from whatever values the members start with.
    refresh();
}

QString CMatchAllocation::explanation() const
{
    if (m_nFieldCount == 0)
        return Str(4129);
    const int f = m_nField + 1;
    const int n = m_nFieldCount + 1;
    // With f the 1-based field and n the field count, the field's matches are f, f+n, f+2n and
    // f+3n: three fields, second field gives 2, 5, 8 and 11.
    return FormatMessage(4130, {f, f + n, f + 2 * n, f + 3 * n});
}

void CMatchAllocation::refresh()
{
    m_nFieldCount = qBound(0, m_nFieldCount, 3);
    // A field beyond the count, left over from an earlier, larger count, falls back to the first
    // field.
    if (m_nField > m_nFieldCount || m_nField < 0)
        m_nField = 0;
    m_countButtons[m_nFieldCount]->setChecked(true);
    m_fieldButtons[m_nField]->setChecked(true);

    const bool severalFields = m_nFieldCount > 0;
    m_fieldQuestion->setEnabled(severalFields);
    // With one field, the first field button stays visible but disabled; buttons 2 to 4 show only
    // up to the chosen count.
    m_fieldButtons[0]->setEnabled(severalFields);
    for (int i = 1; i < 4; ++i)
        m_fieldButtons[i]->setVisible(m_nFieldCount >= i);
    m_explanation->setText(explanation());
}
