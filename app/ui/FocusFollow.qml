import QtQuick

// Scrolls a Flickable so that the control the keys move to inside it comes into sight.
Connections {
    id: follow

    required property Flickable flickable

    target: flickable.Window.window
    function onActiveFocusItemChanged() {
        const item = follow.flickable.Window.activeFocusItem;
        const content = follow.flickable.contentItem;
        if (!item || !content || !item.visible)
            return;
        let up = item.parent;
        while (up && up !== content)
            up = up.parent;
        if (!up)
            return;
        const f = follow.flickable;
        const top = item.mapToItem(content, 0, 0).y - 16;
        const bottom = top + item.height + 32;
        if (top < f.contentY)
            f.contentY = Math.max(0, top);
        else if (bottom > f.contentY + f.height)
            f.contentY = Math.min(f.contentHeight - f.height, bottom - f.height);
    }
}
