import QtQuick
import Zelbo

// A picture that moves between two pages while the stack changes (the card's product picture into
// its place on the detail page, and back). Pages take part by declaring `movingPictureTag` (the
// page that opens or closes) and `movingPicture(tag)` (the picture item with that tag, or null);
// a picture item carries `hiddenByMove`, which hides it while the stand-in takes its place.
//
// The stand-in is drawn from the leaving picture and flies from that picture's place to the live
// place of the arriving one, in the time of the page transition (the stack drops a popped page,
// and with it the leaving picture, when its transition ends). It never holds the pages up: a new move, or
// either picture going away, ends the flight at once and puts both pictures back.
Item {
    id: move
    objectName: "pictureMove"

    // The stack's own page transition time.
    property int duration: 200
    readonly property bool flying: from !== null && to !== null && flight.running

    property Item from: null
    property Item to: null
    property rect fromRect

    // Starts the move of the picture tagged `tag` from `leavingPage` to `arrivingPage`, if both
    // have it. Ends any move still under way first.
    function between(leavingPage, arrivingPage, tag) {
        finish();
        if (!tag || !leavingPage || !arrivingPage)
            return;
        if (typeof leavingPage.movingPicture !== "function" || typeof arrivingPage.movingPicture !== "function")
            return;
        const source = leavingPage.movingPicture(tag);
        const target = arrivingPage.movingPicture(tag);
        if (!source || !target || source.width <= 0 || source.height <= 0)
            return;
        fromRect = source.mapToItem(move, 0, 0, source.width, source.height);
        from = source;
        to = target;
        to.hiddenByMove = true;
        standIn.place(0);
        flight.restart();
    }

    // Ends the flight where it is: the stand-in goes and both pictures show again.
    function finish() {
        flight.stop();
        if (to)
            to.hiddenByMove = false;
        from = null;
        to = null;
    }

    NumberAnimation {
        id: flight
        target: standIn
        property: "progress"
        from: 0
        to: 1
        duration: move.duration
        easing.type: Easing.OutCubic
        onFinished: move.finish()
    }

    Item {
        id: standIn
        objectName: "pictureMoveStandIn"

        property real progress: 0

        // Puts the stand-in `t` of the way from the leaving picture's place to the arriving one's.
        function place(t) {
            if (!move.to || !move.from) {
                if (flight.running)
                    move.finish();
                return;
            }
            const end = move.to.mapToItem(move, 0, 0, move.to.width, move.to.height);
            const start = move.fromRect;
            x = start.x + (end.x - start.x) * t;
            y = start.y + (end.y - start.y) * t;
            width = start.width + (end.width - start.width) * t;
            height = start.height + (end.height - start.height) * t;
        }

        visible: move.flying
        clip: true
        onProgressChanged: place(progress)

        // The leaving picture, live, scaled to cover the stand-in (the overflow cropped).
        ShaderEffectSource {
            readonly property real coverScale: move.from
                ? Math.max(standIn.width / Math.max(1, move.from.width), standIn.height / Math.max(1, move.from.height))
                : 1
            anchors.centerIn: parent
            width: move.from ? move.from.width * coverScale : 0
            height: move.from ? move.from.height * coverScale : 0
            sourceItem: move.flying ? move.from : null
            hideSource: move.flying
            live: true
            smooth: true
        }
    }
}
