/*
 * Routes every message, choice and file question first to a settable hook, then to a headless
 * fallback, and only after that to a real Qt dialog. The hooks and the caption live in
 * function-local statics that are created on first use. Each setter returns the previous hook so
 * the caller can restore it later. Headless means there is no QApplication, or the platform is
 * offscreen or minimal; in that case the text goes to stderr and the caller's default answer is
 * returned.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QMessageBox>

#include <cstdio>
#include <vector>

namespace {

TarvoMessageHook& Hook() {
    static TarvoMessageHook hook;
    return hook;
}

TarvoChoiceHook& ChoiceHook() {
    static TarvoChoiceHook hook;
    return hook;
}

TarvoFileHook& FileHook() {
    static TarvoFileHook hook;
    return hook;
}

QString& Caption() {
    static QString caption = QStringLiteral("Tarvis");
    return caption;
}

// Information, and any value not listed, maps to QMessageBox::Information.
QMessageBox::Icon ToQt(TarvoIcon icon) {
    switch (icon) {
    case TarvoIcon::Question:
        return QMessageBox::Question;
    case TarvoIcon::Warning:
        return QMessageBox::Warning;
    case TarvoIcon::Error:
        return QMessageBox::Critical;
    case TarvoIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

// A missing application, or one that is not a QApplication, counts as headless, because widgets
// need a QApplication.
bool TarvoIsHeadless() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    QString const platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void TarvoSetMessageCaption(QString const& caption) { Caption() = caption; }
QString const& TarvoMessageCaption() { return Caption(); }

// Passing an empty function removes the hook.
TarvoMessageHook TarvoSetMessageHook(TarvoMessageHook hook) {
    TarvoMessageHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

TarvoAnswer TarvoMessageBox(QString const& text, TarvoButtons buttons, TarvoIcon icon, TarvoAnswer headlessAnswer) {
    // A hook takes precedence even when running headless.
    if (Hook())
        return Hook()(Caption(), text, buttons);
    if (TarvoIsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", Caption().toLocal8Bit().constData(), text.toLocal8Bit().constData());
        std::fflush(stderr);
        return headlessAnswer;
    }
    QMessageBox box(ToQt(icon), Caption(), text);
    switch (buttons) {
    case TarvoButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TarvoButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TarvoButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TarvoAnswer::Yes;
    case QMessageBox::No:
        return TarvoAnswer::No;
    case QMessageBox::Cancel:
        return TarvoAnswer::Cancel;
    // Closing the box without a button press gives the most negative answer the buttons offer:
    // Cancel, then No, then Ok.
    default:
        return buttons == TarvoButtons::YesNoCancel ? TarvoAnswer::Cancel
               : buttons == TarvoButtons::YesNo    ? TarvoAnswer::No
                                                   : TarvoAnswer::Ok;
    }
}

TarvoChoiceHook TarvoSetChoiceHook(TarvoChoiceHook hook) {
    TarvoChoiceHook previous = std::move(ChoiceHook());
    ChoiceHook() = std::move(hook);
    return previous;
}

int TarvoChoiceBox(QString const& text, QStringList const& choices, int headlessChoice, TarvoIcon icon) {
    if (ChoiceHook())
        return ChoiceHook()(text, choices);
    if (TarvoIsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", Caption().toLocal8Bit().constData(), text.toLocal8Bit().constData());
        std::fflush(stderr);
        return headlessChoice;
    }
    QMessageBox box(ToQt(icon), Caption(), text);
    std::vector<QAbstractButton*> buttons;
    for (QString const& choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    // Cancel is added after the choices, so the choices keep the indices 0 to n-1; Cancel or
    // closing the box returns -1.
    box.addButton(QMessageBox::Cancel);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return -1;
}

TarvoFileHook TarvoSetFileHook(TarvoFileHook hook) {
    TarvoFileHook previous = std::move(FileHook());
    FileHook() = std::move(hook);
    return previous;
}

QString TarvoOpenFileName(QString const& caption, QString const& folder, QString const& filter) {
    // The file hook receives the caption and folder but not the filter. When headless, an empty
    // string means no file was chosen.
    if (FileHook())
        return FileHook()(caption, folder);
    if (TarvoIsHeadless())
        return {};
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}
