/*
 * Fills three Qt widgets from data built elsewhere: a project tree, a list of reader errors and a
 * read-only log. Each tree item stores the photo id, node kind and orthophoto id in user roles.
 * The currentItemChanged handler reads those roles to emit activation signals, and Select searches
 * them to set the current item from code. SetTree and Select block signals, so changes made by
 * code never come back as user choices. The log view drops its oldest lines past
 * TarvoLogBuffer::kMaxLines blocks.
 */
#include "Panels.h"

#include "LogBuffer.h"
#include "TarvoResources.h"

#include "textio/KaReader.h"

#include <QHeaderView>

namespace {

// Builds node's item under parent and then its children, depth-first. The three roles set here
// (UserRole photo id, +1 kind, +2 orthophoto id) are read back by the constructor's handler and by
// Select, so a change of role must be made in all three places.
void AddNode(QTreeWidgetItem* parent, TarvoTreeNode const& node) {
    auto* item = new QTreeWidgetItem(parent, QStringList{node.text});
    item->setData(0, Qt::UserRole, node.photoId);
    item->setData(0, Qt::UserRole + 1, static_cast<int>(node.kind));
    item->setData(0, Qt::UserRole + 2, node.orthoId);
    if (node.problem)
        item->setForeground(0, QColor(200, 40, 40));
    for (TarvoTreeNode const& child : node.children)
        AddNode(item, child);
    // Only groups and photos open; details of other kinds stay collapsed.
    if (node.kind == TarvoTreeNode::Group || node.kind == TarvoTreeNode::Photo)
        item->setExpanded(true);
}

} // namespace

TarvoProjectTreePanel::TarvoProjectTreePanel(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // Long lines scroll instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // A nonzero photo id wins over an orthophoto id. Items with both ids zero, such as group
    // headers, emit nothing.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (!current)
            return;
        if (current->data(0, Qt::UserRole).toUInt() != 0)
            emit photoActivated(current->data(0, Qt::UserRole).toUInt());
        else if (current->data(0, Qt::UserRole + 2).toUInt() != 0)
            emit orthophotoActivated(current->data(0, Qt::UserRole + 2).toUInt());
    });
}

void TarvoProjectTreePanel::SetTree(std::vector<TarvoTreeNode> const& groups) {
    // Without the blocker, clear() and building the first items would fire currentItemChanged and
    // emit activations during the rebuild.
    QSignalBlocker const quiet(this);
    clear();
    for (TarvoTreeNode const& group : groups) {
        // Top-level groups are made here rather than in AddNode, so they are bold and carry no
        // roles; selecting one emits nothing.
        auto* item = new QTreeWidgetItem(this, QStringList{group.text});
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        for (TarvoTreeNode const& child : group.children)
            AddNode(item, child);
        item->setExpanded(true);
    }
}

void TarvoProjectTreePanel::SelectPhoto(unsigned int photoId) { Select(TarvoTreeNode::Photo, Qt::UserRole, photoId); }

void TarvoProjectTreePanel::SelectOrthophoto(unsigned int orthoId) {
    Select(TarvoTreeNode::OrthoPhoto, Qt::UserRole + 2, orthoId);
}

// An item matches only when both its kind and the id in role agree, so a detail carrying its
// photo's id is never taken for the photo itself. An id of 0 matches nothing and clears the
// current item.
void TarvoProjectTreePanel::Select(int kind, int role, unsigned int id) {
    QSignalBlocker const quiet(this);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (id != 0 && (*it)->data(0, Qt::UserRole + 1).toInt() == kind && (*it)->data(0, role).toUInt() == id) {
            setCurrentItem(*it);
            return;
        }
    setCurrentItem(nullptr);
}

TarvoReadErrorPanel::TarvoReadErrorPanel(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    RetranslateHeader();
}

void TarvoReadErrorPanel::RetranslateHeader() {
    setHeaderLabels({CTarvoResources::LoadString(IDS_ERRORS_LINE), CTarvoResources::LoadString(IDS_ERRORS_STATUS),
                     CTarvoResources::LoadString(IDS_ERRORS_DESCRIPTION)});
}

void TarvoReadErrorPanel::SetErrors(KaReaderErrorList const& errors) {
    clear();
    // One row per list entry, in list order. The status is decoded as Latin-1 and the description
    // in the local 8-bit encoding.
    for (KaReaderError const* e = errors.First(); e; e = e->Next()) {
        auto* item = new QTreeWidgetItem(this, QStringList{QString::number(e->GetLine()), QString::fromLatin1(e->GetText()),
                                                           QString::fromLocal8Bit(e->GetDescription().chars())});
        item->setTextAlignment(0, Qt::AlignRight);
    }
    // Only line and status fit their contents; the description column stretches.
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

TarvoLogPanel::TarvoLogPanel(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(static_cast<int>(TarvoLogBuffer::kMaxLines));
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TarvoLogPanel::Append(TarvoLogLine const& line) {
    QTextCharFormat format;
    // Levels 0 to 2 are red; higher levels use the palette's text colour.
    format.setForeground(line.level <= 2 ? QColor(190, 30, 30) : palette().color(QPalette::Text));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A block is inserted only after existing text, so the first line leaves no empty block above
    // it and each line is one block against the block limit.
    if (!document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QString::fromLocal8Bit(line.text.c_str()), format);
    ensureCursorVisible();
}
