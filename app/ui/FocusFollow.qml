import QtQuick

// Scrolls a Flickable so that the control the keys move to inside it comes into sight.
Item {
    id: follow

    required property Flickable flickable

    visible: false

    Connections {
        target: follow.flickable.Window.window
        function onActiveFocusItemChanged() {
            const f = follow.flickable;
            const item = f.Window.activeFocusItem;
            const content = f.contentItem;
            if (!item || !content || !item.visible)
                return;
            let up = item.parent;
            while (up && up !== content)
                up = up.parent;
            if (!up)
                return;
            const top = item.mapToItem(content, 0, 0).y - 16;
            const bottom = top + item.height + 32;
            if (top < f.contentY)
                f.contentY = Math.max(0, top);
            else if (bottom > f.contentY + f.height)
                f.contentY = Math.min(f.contentHeight - f.height, bottom - f.height);
        }
    }
}
