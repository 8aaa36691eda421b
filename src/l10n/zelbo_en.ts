<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="welcomeTitle">
        <source>Welcome</source>
        <translation>Welcome</translation>
    </message>
    <message id="startOrderButton">
        <source>Start Order</source>
        <translation>Start Order</translation>
    </message>
    <message id="selectLanguageLabel">
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
    <message id="outOfServiceMessage">
        <source>Temporarily out of service</source>
        <translation>Temporarily out of service</translation>
    </message>
    <message id="audioGuidanceButton">
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message id="largerTextButton">
        <source>Larger text and high contrast</source>
        <translation>Larger text and high contrast</translation>
    </message>
    <message id="categoriesTitle">
        <source>Categories</source>
        <translation>Categories</translation>
    </message>
    <message id="searchHint">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="retryButton">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="unavailableBadge">
        <source>Unavailable</source>
        <translation>Unavailable</translation>
    </message>
    <message id="addToCartButton">
        <source>Add to Cart</source>
        <translation>Add to Cart</translation>
    </message>
    <message id="observationsLabel">
        <source>Observations</source>
        <translation>Observations</translation>
    </message>
    <message id="observationsHint">
        <source>Ex: No onions, well done meat...</source>
        <translation>Ex: No onions, well done meat...</translation>
    </message>
    <message id="customizationOptionsTitle">
        <source>Customization Options</source>
        <translation>Customization Options</translation>
    </message>
    <message id="customizableBadge">
        <source>Customizable</source>
        <translation>Customizable</translation>
    </message>
    <message id="cartTitle">
        <source>Cart</source>
        <translation>Cart</translation>
    </message>
    <message id="clearCartTitle">
        <source>Clear Cart</source>
        <translation>Clear Cart</translation>
    </message>
    <message id="clearCartConfirmation">
        <source>Are you sure you want to clear the cart?</source>
        <translation>Are you sure you want to clear the cart?</translation>
    </message>
    <message id="cancelButton">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="itemCount" numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message id="checkoutButton">
        <source>Checkout</source>
        <translation>Checkout</translation>
    </message>
    <message id="emptyCartTitle">
        <source>Your cart is empty</source>
        <translation>Your cart is empty</translation>
    </message>
    <message id="emptyCartHint">
        <source>Add items from the menu to get started</source>
        <translation>Add items from the menu to get started</translation>
    </message>
    <message id="backButton">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="removeItemTooltip">
        <source>Remove item</source>
        <translation>Remove item</translation>
    </message>
    <message id="paymentMethodTitle">
        <source>Payment Method</source>
        <translation>Payment Method</translation>
    </message>
    <message id="selectPaymentMethodPrompt">
        <source>Select payment method</source>
        <translation>Select payment method</translation>
    </message>
    <message id="creditCardLabel">
        <source>Credit Card</source>
        <translation>Credit Card</translation>
    </message>
    <message id="debitCardLabel">
        <source>Debit Card</source>
        <translation>Debit Card</translation>
    </message>
    <message id="followCardReaderInstructions">
        <source>Follow the instructions on the card reader</source>
        <translation>Follow the instructions on the card reader</translation>
    </message>
    <message id="paymentApprovedTitle">
        <source>Payment approved!</source>
        <translation>Payment approved!</translation>
    </message>
    <message id="thankYouMessage">
        <source>Thank you for your order!</source>
        <translation>Thank you for your order!</translation>
    </message>
    <message id="finishOrderButton">
        <source>Finish Order</source>
        <translation>Finish Order</translation>
    </message>
    <message id="paymentDeclinedTitle">
        <source>Payment declined</source>
        <translation>Payment declined</translation>
    </message>
    <message id="tryAgainButton">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="simulateSuccessButton">
        <source>Simulate Success</source>
        <translation>Simulate Success</translation>
    </message>
    <message id="simulateErrorButton">
        <source>Simulate Error</source>
        <translation>Simulate Error</translation>
    </message>
    <message id="simulatedPaymentNotice">
        <source>Simulated payment: nothing was charged, recorded or printed</source>
        <translation>Simulated payment: nothing was charged, recorded or printed</translation>
    </message>
    <message id="increaseQuantityTooltip">
        <source>Increase quantity</source>
        <translation>Increase quantity</translation>
    </message>
    <message id="decreaseQuantityTooltip">
        <source>Decrease quantity</source>
        <translation>Decrease quantity</translation>
    </message>
    <message id="clearSearchTooltip">
        <source>Clear search</source>
        <translation>Clear search</translation>
    </message>
    <message id="idleQuestionTitle">
        <source>Are you still there?</source>
        <translation>Are you still there?</translation>
    </message>
    <message id="idleContinueButton">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <!-- Spoken by the audio guide. -->
    <message id="speechIntroduction">
        <source>Self-service kiosk: here you place your order and pay. Audio guide on. To move, use Tab or the arrow keys; to choose, Enter; to go back, Escape. To repeat, key 5 or F5. For more volume, the plus key; for less volume, the minus key. To change the language, on the start page go to Português, English or Español and press Enter.</source>
        <translation>Self-service kiosk: here you place your order and pay. Audio guide on. To move, use Tab or the arrow keys; to choose, Enter; to go back, Escape. To repeat, key 5 or F5. For more volume, the plus key; for less volume, the minus key. To change the language, on the start page go to Português, English or Español and press Enter.</translation>
    </message>
    <message id="speechRoleButton">
        <source>button</source>
        <translation>button</translation>
    </message>
    <message id="speechRoleTextField">
        <source>text field</source>
        <translation>text field</translation>
    </message>
    <message id="speechSelected">
        <source>selected</source>
        <translation>selected</translation>
    </message>
    <message id="speechQuantity">
        <source>Quantity: %1</source>
        <translation>Quantity: %1</translation>
    </message>
    <message id="speechTotal">
        <source>Total: %1</source>
        <translation>Total: %1</translation>
    </message>
    <message id="speechOrderNumber">
        <source>Order number %1</source>
        <translation>Order number %1</translation>
    </message>
    <message id="speechVolume">
        <source>Volume %1 of %2</source>
        <translation>Volume %1 of %2</translation>
    </message>
    <message id="speechPaymentStarting">
        <source>Starting payment</source>
        <translation>Starting payment</translation>
    </message>
    <message id="speechPixWaiting">
        <source>Follow the instructions on the pinpad</source>
        <translation>Follow the instructions on the pinpad</translation>
    </message>
    <message id="speechCardWaiting">
        <source>Tap your card or insert it in the reader</source>
        <translation>Tap your card or insert it in the reader</translation>
    </message>
    <message id="speechCreatingOrder">
        <source>Creating your order</source>
        <translation>Creating your order</translation>
    </message>
    <message id="speechTefNotConfigured">
        <source>Payment is not set up on this kiosk.</source>
        <translation>Payment is not set up on this kiosk.</translation>
    </message>
    <message id="speechReplyTimeout">
        <source>The payment timed out. Please try again.</source>
        <translation>The payment timed out. Please try again.</translation>
    </message>
    <message id="speechTefUnreachable">
        <source>The payment service is unavailable.</source>
        <translation>The payment service is unavailable.</translation>
    </message>
    <message id="speechTefBusy">
        <source>The payment terminal is busy. Wait for the previous operation to finish.</source>
        <translation>The payment terminal is busy. Wait for the previous operation to finish.</translation>
    </message>
    <message id="speechInvalidReply">
        <source>Invalid payment reply. Please try again.</source>
        <translation>Invalid payment reply. Please try again.</translation>
    </message>
    <message id="speechCommunicationError">
        <source>Communication error: %1</source>
        <translation>Communication error: %1</translation>
    </message>
    <message id="speechUnexpectedError">
        <source>Unexpected error: %1</source>
        <translation>Unexpected error: %1</translation>
    </message>
    <message id="speechSimulatedRefusal">
        <source>Simulated payment declined. Nothing was charged.</source>
        <translation>Simulated payment declined. Nothing was charged.</translation>
    </message>
</context>
</TS>
