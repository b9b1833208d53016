import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// Shows only while a verified update is on offer; opens the update dialog for that offer.
IconButton {
    id: chip

    property AppUpdate appUpdate

    visible: appUpdate !== null && appUpdate.hasOffer
    text: "system_update"
    name: Tr.of.updateTitle
    Material.foreground: "#4FC3F7"

    Component {
        id: dialogMaker
        UpdateDialog {}
    }

    onClicked: {
        const dialog = dialogMaker.createObject(chip, { appUpdate: chip.appUpdate });
        dialog.closed.connect(dialog.destroy);
        dialog.open();
    }
}
