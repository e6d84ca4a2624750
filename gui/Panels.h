#pragma once

// The panels of the main window: the project tree, the read errors of the
// project file and the log. Each only shows what it is given.

#include "ProjectTree.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

class KaReaderErrorList;
struct TarvoLogLine;

class TarvoProjectTreePanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit TarvoProjectTreePanel(QWidget* parent = nullptr);
    // Replaces the contents; groups and photos start expanded.
    void SetTree(std::vector<TarvoTreeNode> const& groups);
    // Marks the photo's item as the current one (0: none).
    void SelectPhoto(unsigned int photoId);
    // Marks the orthophoto's item as the current one (0: none).
    void SelectOrthophoto(unsigned int orthoId);

private:
    // Marks the item of that kind whose data in role is id (0: none).
    void Select(int kind, int role, unsigned int id);

signals:
    // A photo, or one of its details, was chosen.
    void photoActivated(unsigned int photoId);
    // An orthophoto of the project was chosen.
    void orthophotoActivated(unsigned int orthoId);
};

class TarvoReadErrorPanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit TarvoReadErrorPanel(QWidget* parent = nullptr);
    // One row per entry: line, status and description; skipped blocks too.
    void SetErrors(KaReaderErrorList const& errors);
    // The column titles in the user's language.
    void RetranslateHeader();
};

class TarvoLogPanel : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TarvoLogPanel(QWidget* parent = nullptr);
    void Append(TarvoLogLine const& line);
};
