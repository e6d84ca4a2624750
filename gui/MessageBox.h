#pragma once

// Message boxes of the program: a dialog when there is a display, a line on
// standard error when the program runs without one (no application object, or
// the offscreen or minimal platform), where the default answer is taken.

#include <QString>
#include <QStringList>

#include <functional>

enum class TarvoButtons { Ok, YesNo, YesNoCancel };
enum class TarvoAnswer { Ok, Yes, No, Cancel };
enum class TarvoIcon { Information, Question, Warning, Error };

// True when no dialog can be shown.
bool TarvoIsHeadless();

// Shows text with the application's name as caption and returns the answer;
// headless it prints "<caption>: <text>" on standard error and returns
// headlessAnswer.
TarvoAnswer TarvoMessageBox(QString const& text, TarvoButtons buttons = TarvoButtons::Ok,
                            TarvoIcon icon = TarvoIcon::Information,
                            TarvoAnswer headlessAnswer = TarvoAnswer::Ok);

// The caption of the message boxes (the application name).
void TarvoSetMessageCaption(QString const& caption);
QString const& TarvoMessageCaption();

// Replaces the message boxes, for tests; an empty function restores them.
// Returns the one that was set before.
using TarvoMessageHook = std::function<TarvoAnswer(QString const& caption, QString const& text, TarvoButtons)>;
TarvoMessageHook TarvoSetMessageHook(TarvoMessageHook hook);

// A choice among several answers (buttons in this order); the index of the one
// taken, or -1 when the box was closed. Headless it prints the text and returns
// headlessChoice.
int TarvoChoiceBox(QString const& text, QStringList const& choices, int headlessChoice,
                   TarvoIcon icon = TarvoIcon::Question);
using TarvoChoiceHook = std::function<int(QString const& text, QStringList const& choices)>;
TarvoChoiceHook TarvoSetChoiceHook(TarvoChoiceHook hook);

// The name of an existing file to open; empty when none was chosen (always
// headless).
QString TarvoOpenFileName(QString const& caption, QString const& folder, QString const& filter);
using TarvoFileHook = std::function<QString(QString const& caption, QString const& folder)>;
TarvoFileHook TarvoSetFileHook(TarvoFileHook hook);
