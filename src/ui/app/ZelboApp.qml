import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// The application shell: one window, a 1080 x 1920 portrait design scaled to it, the shop's
// branding applied to the theme as soon as it is read (and whenever the back office changes it),
// and the one navigation stack. Pages move only through Navigator; this file is where its requests
// become pushes and pops.
ApplicationWindow {
    id: app
    objectName: "zelboApp"
    title: "Zelbo Self-Service"
    width: 540
    height: 960
    visibility: KioskWindow.fullScreen ? Window.FullScreen : Window.AutomaticVisibility
    visible: true

    Material.theme: Material.Light
    Material.primary: AppTheme.colorScheme.primary
    Material.accent: AppTheme.colorScheme.secondary
    Material.background: AppTheme.pageBackground
    color: AppTheme.pageBackground
    // Labels as written ("Iniciar Pedido"), not in the style's capitals.
    font.capitalization: Font.MixedCase

    // Light theme of the default colours until the branding is there, then the shop's own,
    // blended in over 200 ms.
    BrandingWatcher {
        id: branding
        objectName: "shellBranding"
        theme: AppTheme
    }
    Binding {
        target: AppTheme
        property: "transitionDuration"
        value: 200
    }

    // A customer who tapped "A+": text 1.5 times larger and the high-contrast colours on the
    // customer pages until the order ends; the operator pages keep their usual look.
    LargerTextLook {
        objectName: "largerTextLook"
        asked: CustomerAids.largerText
        page: navigator.currentItem ? navigator.currentItem.objectName : ""
        theme: AppTheme
        scale: ScreenScale
    }

    // The pages the navigation map pushes, by route name. The first frame needs only the welcome
    // page: the others are compiled once it is on the screen, one per turn of the event loop, so the
    // kiosk comes up as fast as its first page allows (a page asked for before then is compiled on
    // the spot).
    readonly property var routeFiles: ({
            [Navigator.productListRoute]: "../products/widgets/ProductListScreen.qml",
            [Navigator.cartRoute]: "../cart/widgets/CartScreen.qml",
            [Navigator.productDetailRoute]: "../products/widgets/ProductDetailScreen.qml",
            [Navigator.paymentRoute]: "../payment/widgets/PaymentScreen.qml",
            [Navigator.configRoute]: "../config/widgets/ConfigScreen.qml",
            [Navigator.statusRoute]: "../status/widgets/StatusScreen.qml",
            [Navigator.operatorPinRoute]: "../shortcuts/widgets/OperatorPinPage.qml"
        })
    // Route name -> its compiled page, filled by page().
    property var routes: ({})
    property bool pagesPrepared: false

    function page(route) {
        let component = routes[route];
        if (component)
            return component;
        const file = routeFiles[route];
        if (!file)
            return null;
        component = Qt.createComponent(Qt.resolvedUrl(file));
        if (component.status === Component.Error) {
            console.warn("Page " + route + " cannot be built: " + component.errorString());
            return null;
        }
        routes[route] = component;
        return component;
    }

    function preparePages(names) {
        if (names.length === 0)
            return;
        page(names[0]);
        const rest = names.slice(1);
        Qt.callLater(() => app.preparePages(rest));
    }

    // Disconnected once done, so that later frames do not call into QML.
    Connections {
        target: app
        enabled: !app.pagesPrepared
        function onFrameSwapped() {
            app.pagesPrepared = true;
            Qt.callLater(() => app.preparePages(Object.keys(app.routeFiles)));
        }
    }

    // The idle reset: after the set time without a touch or key on a customer page, "Ainda está
    // aí?" with its countdown; at zero the kiosk starts over as after a finished order. Declared
    // before the operator shortcuts so that it sees a key press first (the question closes before
    // an operator page could put it aside).
    IdleResetWatcher {
        id: idleReset
        objectName: "idleReset"
        page: navigator.currentItem ? navigator.currentItem.objectName : ""
        paymentRunning: navigator.currentItem ? navigator.currentItem.paymentRunning === true : false
        multiplier: CustomerAids.timeMultiplier
        onContentChanged: {
            if (asking)
                idleDialog.open();
            else
                idleDialog.close();
        }
    }

    Dialog {
        id: idleDialog
        objectName: "idleResetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 80 * ScreenScale.w, 900 * ScreenScale.w)
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        title: qsTrId("idleQuestionTitle")

        Label {
            objectName: "idleCountdown"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: idleReset.countdownText
            font.pixelSize: 96 * ScreenScale.sp
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        footer: DialogButtonBox {
            Button {
                objectName: "idleContinueButton"
                text: qsTrId("idleContinueButton")
                flat: true
                focus: true
                font.pixelSize: 30 * ScreenScale.sp
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: idleReset.continueSession()
                FocusFrame {}
            }
        }
    }

    // Ctrl+Alt+K and Ctrl+Alt+M: the operator pages, from every page and over dialogs. The handler
    // sees each key press before the focused control or a dialog does, and pushes through Navigator.
    KeyboardShortcutHandler {
        id: operatorShortcuts
        objectName: "operatorShortcuts"
    }

    Connections {
        target: Navigator
        function onPushRequested(route, properties) {
            const page = app.page(route);
            if (!page) {
                console.warn("No page for route " + route);
                return;
            }
            const leaving = navigator.currentItem;
            navigator.push(page, properties);
            // A page that shows a picture of the page below (the product's) takes it along.
            const arriving = navigator.currentItem;
            pictureMove.between(leaving, arriving, arriving.movingPictureTag);
        }
        function onBackRequested() {
            if (navigator.depth > 1 && navigator.currentItem.backEnabled !== false) {
                const leaving = navigator.currentItem;
                navigator.pop();
                pictureMove.between(leaving, navigator.currentItem, leaving.movingPictureTag);
            }
        }
        function onHomeRequested() {
            pictureMove.finish();
            navigator.pop(null);
        }
        // The next customer starts in Portuguese, without the last customer's aids.
        function onNextCustomer() {
            Language.reset();
            CustomerAids.endForNextCustomer();
        }
    }
    Binding {
        target: Navigator
        property: "depth"
        value: navigator.depth
    }

    // The navigation stack; its bottom page waits for the next customer.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        initialItem: WelcomeScreen {}

        // A new top page starts with the keyboard at the stack: Tab enters the page in reading
        // order, and Escape works at once (the focus of a page that went away is not left behind).
        onCurrentItemChanged: forceActiveFocus()

        // Escape and the keyboard's Back key close the top page, as its back arrow does.
        Keys.onEscapePressed: Navigator.back()
        Keys.onBackPressed: Navigator.back()
    }

    // Design units follow the window. Declared after the stack on purpose: QML completes the objects
    // of a file in the reverse order of their creation, so these take the window's size before the
    // stack makes its first page, and that page is laid out once, at its real size.
    Binding {
        target: ScreenScale
        property: "windowWidth"
        value: app.width
    }
    Binding {
        target: ScreenScale
        property: "windowHeight"
        value: app.height
    }

    // Enter and Return press the focused button, as Space does.
    EnterPressesButtons {
        window: app
    }

    // The arrow keys move the focus: the menu grid by rows and columns, the categories, buttons.
    ArrowKeys {
        window: app
    }

    // Audio guidance: speaks pages, the focused control and every change while the customer has
    // it on; the welcome page's navigation keys turn it on.
    AudioGuide {
        objectName: "audioGuide"
        window: app
        page: navigator.currentItem
        prompt: idleDialog.opened ? idleDialog.title : ""
    }

    // Above the pages: the product picture moving between the list and the detail.
    PictureMove {
        id: pictureMove
        anchors.fill: navigator
    }
}
