#pragma once

class QString;
class QWidget;

// The scoring server's failure over the main window. One box, reused: a
// failure already on screen gets the newer text instead of a second box. The
// box does not wait, so the tick goes on behind it. The text carries what the
// server answered, so it is shown as plain text.
void ShowScoringFailure(QWidget* window, const QString& text);
