/*
 * A widget that draws one of five pictures, chosen by SetState, over a fill colour, either
 * stretched or at its own size. Load failures go to one failure prompt shared by every box, or to
 * the log when there is none. reportedPictures keeps each missing name from being reported twice.
 */
#include "fcs/display/PictureBox.h"

#include "fcs/display/DisplayPictureIds.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/resources/StringTable.h"
#include "platform/Prompt.h"

#include <QPainter>
#include <QSet>
#include <QtDebug>

namespace {
Prompt*& failurePrompt()
{
    static Prompt* prompt = nullptr;
    return prompt;
}

// Pictures already reported: eight boxes that share a missing picture say so once.
QSet<QString>& reportedPictures()
{
    static QSet<QString> names;
    return names;
}
}

CPictureBox::CPictureBox(QWidget* parent) : QWidget(parent)
{
    // Until SetBlackBackground or SetBackground is called, the fill is the palette's button
    // colour.
    m_background = palette().color(QPalette::Button);
    // Painted whole in one pass; no separate erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPictureBox::SetFailurePrompt(Prompt* prompt)
{
    failurePrompt() = prompt;
    // Clearing the list lets pictures that failed before be reported again to the new prompt.
    reportedPictures().clear();
}

void CPictureBox::report(const QString& text)
{
    if (Prompt* prompt = failurePrompt())
        prompt->show(text, Prompt::Icon::Warning);
    else
        qWarning().noquote() << text;
}

bool CPictureBox::SetImages(std::initializer_list<int> ids)
{
    QStringList names;
    for (int id : ids) {
        // -1 ends the list, and any ids after it are ignored.
        if (id == -1)
            break;
        names << Str(id);
    }
    return SetImageNames(names);
}

bool CPictureBox::SetImageNames(const QStringList& names)
{
    // At most five names are used; any further ones are ignored.
    for (int k = 0; k < 5 && k < names.size(); ++k) {
        if (!m_pictures[static_cast<size_t>(k)].Load(ImageLookup::ImagePath(names[k]))) {
            if (!reportedPictures().contains(names[k])) {
                reportedPictures().insert(names[k]);
                report(FormatMessage(DisplayPictureIds::kUnableToLoad, {names[k]}));
            }
            update();
            // Loading stops at the first failure. Pictures for earlier states have already been
            // replaced, later states keep what they had, and update still runs.
            return false;
        }
    }
    update();
    return true;
}

void CPictureBox::SetState(int state)
{
    // Out-of-range or unchanged states are ignored and do not count as repaint requests.
    if (state < 0 || state > 4 || state == m_state)
        return;
    m_state = state;
    ++m_repaints;
    update();
}

void CPictureBox::SetFit()
{
    for (CPictureImage& picture : m_pictures)
        picture.SetFit(true);
}

void CPictureBox::SetBlackBackground()
{
    m_background = Qt::black;
    update();
}

void CPictureBox::SetBackground(const QColor& colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

void CPictureBox::SetStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

bool CPictureBox::LoadFromFile(QIODevice& file)
{
    // Only state 0's picture is loaded from the device.
    if (!m_pictures[0].LoadFromFile(file)) {
        report(Str(224));
        return false;
    }
    update();
    return true;
}

void CPictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // The index is always between 0 and 4, because SetState rejects any other value.
    const CPictureImage& picture = m_pictures[static_cast<size_t>(m_state)];
    if (m_stretch)
        picture.DrawStretched(painter, rect());
    else
        picture.Draw(painter, QRect(), rect());
}
