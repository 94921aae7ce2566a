#pragma once
// What the topic files of the group window share and nobody else needs.
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"

#include <QString>
#include <QVariant>
#include <functional>

class ListArtMatrix;

namespace groupwindow {

inline const QString kCrLf = QStringLiteral("\r\n");

inline QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The workspace every base of the program is opened through.
inline db::WorkspacePtr Workspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

// A field as the sheets show it: a null value as the empty text.
inline QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// Runs `undo` on every way out of a scope, exceptions included.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~ScopeExit() {
        if (undo_)
            undo_();
    }
    void Dismiss() { undo_ = nullptr; }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> undo_;
};

// The captions of the order label, the order's one source of truth.
inline constexpr const char* kByName = "Libellé :";
inline constexpr const char* kByReference = "Référence :";
inline constexpr const char* kByTree = "(Arb.) Référence :";

inline constexpr const char* kIndexOnName = "IndexOnGroupName";
inline constexpr const char* kIndexOnReference = "IndexOnGroupReference";
inline const QString kAllGroups = QStringLiteral("Tous les groupes");
inline const QString kNoBranchGroup =
    QString::fromUtf8("Pas de sélection de groupe (une branche est sélectionnée)");

// Colours, as Windows colour numbers (blue * 65536 + green * 256 + red).
inline constexpr int32_t kMarkColour = 12303291;
inline constexpr int32_t kSortColour = 12640511;
inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kLightYellow = 0xC0FFFF; // RGB 255, 255, 192
inline constexpr int32_t kLightGrey = 0xD0D0D0;   // RGB 208, 208, 208

// A row heading that shows nothing (an empty one shows the row's number).
inline const QString kBlankHeading = QStringLiteral(" ");

// The most groups a list holds.
inline constexpr int kMaxGroups = 10000;

// Back to the group `before` (a bookmark) after a save moved away from it; errors ignored.
inline void MoveBack(db::Recordset& rs, const QString& before) {
    try {
        if (!before.isEmpty())
            rs.SetBookmark(before);
    } catch (const basic::Error&) {
    }
}

// Moves to the stored group `bookmark`, keeping in `before` where the recordset was; when the group
// cannot be found, says so under `title` and goes back.
inline bool MoveToStoredGroup(db::Recordset& rs, const QString& bookmark, const QString& title, QString& before) {
    try {
        before = rs.Bookmark();
    } catch (const basic::Error&) {
    }
    try {
        rs.SetBookmark(bookmark);
        return true;
    } catch (const basic::Error&) {
        ui::MsgBox(T("Impossible de retrouver le groupe dans la base !"), ui::vbCritical, title);
        MoveBack(rs, before);
        return false;
    }
}

// The article window of ArticleDragWindow (1000 + its MyID) while it is still open; nullptr
// otherwise (ListGroupMatrix_ArticleDrop.cpp).
ListArtMatrix* DraggingArticleWindow(int articleDragWindow);

} // namespace groupwindow
