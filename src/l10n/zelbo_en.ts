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
</context>
</TS>
