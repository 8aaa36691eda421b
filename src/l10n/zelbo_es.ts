<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="welcomeTitle">
        <source>Welcome</source>
        <translation>Bienvenido</translation>
    </message>
    <message id="startOrderButton">
        <source>Start Order</source>
        <translation>Iniciar Pedido</translation>
    </message>
    <message id="selectLanguageLabel">
        <source>Select Language</source>
        <translation>Seleccionar Idioma</translation>
    </message>
    <message id="outOfServiceMessage">
        <source>Temporarily out of service</source>
        <translation>Temporalmente fuera de servicio</translation>
    </message>
    <message id="audioGuidanceButton">
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message id="largerTextButton">
        <source>Larger text and high contrast</source>
        <translation>Letras más grandes y alto contraste</translation>
    </message>
    <message id="categoriesTitle">
        <source>Categories</source>
        <translation>Categorías</translation>
    </message>
    <message id="searchHint">
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message id="retryButton">
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message id="unavailableBadge">
        <source>Unavailable</source>
        <translation>No Disponible</translation>
    </message>
    <message id="addToCartButton">
        <source>Add to Cart</source>
        <translation>Agregar al Carrito</translation>
    </message>
    <message id="observationsLabel">
        <source>Observations</source>
        <translation>Observaciones</translation>
    </message>
    <message id="observationsHint">
        <source>Ex: No onions, well done meat...</source>
        <translation>Ej: Sin cebolla, carne bien cocida...</translation>
    </message>
    <message id="customizationOptionsTitle">
        <source>Customization Options</source>
        <translation>Opciones de Personalización</translation>
    </message>
    <message id="customizableBadge">
        <source>Customizable</source>
        <translation>Personalizable</translation>
    </message>
    <message id="cartTitle">
        <source>Cart</source>
        <translation>Carrito</translation>
    </message>
    <message id="clearCartTitle">
        <source>Clear Cart</source>
        <translation>Vaciar Carrito</translation>
    </message>
    <message id="clearCartConfirmation">
        <source>Are you sure you want to clear the cart?</source>
        <translation>¿Estás seguro de que quieres vaciar el carrito?</translation>
    </message>
    <message id="cancelButton">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="itemCount" numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n artículo</numerusform>
            <numerusform>%n artículos</numerusform>
        </translation>
    </message>
    <message id="checkoutButton">
        <source>Checkout</source>
        <translation>Finalizar</translation>
    </message>
    <message id="emptyCartTitle">
        <source>Your cart is empty</source>
        <translation>Tu carrito está vacío</translation>
    </message>
    <message id="emptyCartHint">
        <source>Add items from the menu to get started</source>
        <translation>Añade artículos del menú para empezar</translation>
    </message>
    <message id="backButton">
        <source>Back</source>
        <translation>Volver</translation>
    </message>
    <message id="removeItemTooltip">
        <source>Remove item</source>
        <translation>Eliminar artículo</translation>
    </message>
    <message id="paymentMethodTitle">
        <source>Payment Method</source>
        <translation>Método de Pago</translation>
    </message>
    <message id="selectPaymentMethodPrompt">
        <source>Select payment method</source>
        <translation>Selecciona el método de pago</translation>
    </message>
    <message id="creditCardLabel">
        <source>Credit Card</source>
        <translation>Tarjeta de Crédito</translation>
    </message>
    <message id="debitCardLabel">
        <source>Debit Card</source>
        <translation>Tarjeta de Débito</translation>
    </message>
    <message id="followCardReaderInstructions">
        <source>Follow the instructions on the card reader</source>
        <translation>Sigue las instrucciones en el lector de tarjetas</translation>
    </message>
    <message id="paymentApprovedTitle">
        <source>Payment approved!</source>
        <translation>¡Pago aprobado!</translation>
    </message>
    <message id="thankYouMessage">
        <source>Thank you for your order!</source>
        <translation>¡Gracias por tu pedido!</translation>
    </message>
    <message id="finishOrderButton">
        <source>Finish Order</source>
        <translation>Finalizar Pedido</translation>
    </message>
    <message id="paymentDeclinedTitle">
        <source>Payment declined</source>
        <translation>Pago rechazado</translation>
    </message>
    <message id="tryAgainButton">
        <source>Try Again</source>
        <translation>Intentar de Nuevo</translation>
    </message>
    <message id="simulateSuccessButton">
        <source>Simulate Success</source>
        <translation>Simular Éxito</translation>
    </message>
    <message id="simulateErrorButton">
        <source>Simulate Error</source>
        <translation>Simular Error</translation>
    </message>
    <message id="simulatedPaymentNotice">
        <source>Simulated payment: nothing was charged, recorded or printed</source>
        <translation>Pago simulado: no se cobró, registró ni imprimió nada</translation>
    </message>
    <message id="increaseQuantityTooltip">
        <source>Increase quantity</source>
        <translation>Aumentar cantidad</translation>
    </message>
    <message id="decreaseQuantityTooltip">
        <source>Decrease quantity</source>
        <translation>Disminuir cantidad</translation>
    </message>
    <message id="clearSearchTooltip">
        <source>Clear search</source>
        <translation>Borrar búsqueda</translation>
    </message>
    <message id="idleQuestionTitle">
        <source>Are you still there?</source>
        <translation>¿Sigue ahí?</translation>
    </message>
    <message id="idleContinueButton">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <!-- Spoken by the audio guide. -->
    <message id="speechIntroduction">
        <source>Self-service kiosk: here you place your order and pay. Audio guide on. To move, use Tab or the arrow keys; to choose, Enter; to go back, Escape. To repeat, key 5 or F5. For more volume, the plus key; for less volume, the minus key. To change the language, on the start page go to Português, English or Español and press Enter.</source>
        <translation>Quiosco de autoservicio: aquí hace su pedido y paga. Guía de audio activada. Para moverse, use Tab o las flechas; para elegir, Enter; para volver, Esc. Para repetir, tecla 5 o F5. Para más volumen, tecla más; para menos volumen, tecla menos. Para cambiar el idioma, en la página de inicio vaya a Português, English o Español y pulse Enter.</translation>
    </message>
    <message id="speechRoleButton">
        <source>button</source>
        <translation>botón</translation>
    </message>
    <message id="speechRoleTextField">
        <source>text field</source>
        <translation>campo de texto</translation>
    </message>
    <message id="speechSelected">
        <source>selected</source>
        <translation>seleccionado</translation>
    </message>
    <message id="speechQuantity">
        <source>Quantity: %1</source>
        <translation>Cantidad: %1</translation>
    </message>
    <message id="speechTotal">
        <source>Total: %1</source>
        <translation>Total: %1</translation>
    </message>
    <message id="speechOrderNumber">
        <source>Order number %1</source>
        <translation>Pedido número %1</translation>
    </message>
    <message id="speechVolume">
        <source>Volume %1 of %2</source>
        <translation>Volumen %1 de %2</translation>
    </message>
    <message id="speechPaymentStarting">
        <source>Starting payment</source>
        <translation>Iniciando el pago</translation>
    </message>
    <message id="speechPixWaiting">
        <source>Follow the instructions on the pinpad</source>
        <translation>Siga las instrucciones en el pinpad</translation>
    </message>
    <message id="speechCardWaiting">
        <source>Tap your card or insert it in the reader</source>
        <translation>Acerque la tarjeta o insértela en el lector</translation>
    </message>
    <message id="speechCreatingOrder">
        <source>Creating your order</source>
        <translation>Creando el pedido</translation>
    </message>
    <message id="speechTefNotConfigured">
        <source>Payment is not set up on this kiosk.</source>
        <translation>Pago no configurado en este quiosco.</translation>
    </message>
    <message id="speechReplyTimeout">
        <source>The payment timed out. Please try again.</source>
        <translation>Se agotó el tiempo de espera del pago. Inténtelo de nuevo.</translation>
    </message>
    <message id="speechTefUnreachable">
        <source>The payment service is unavailable.</source>
        <translation>Servicio de pago no disponible.</translation>
    </message>
    <message id="speechTefBusy">
        <source>The payment terminal is busy. Wait for the previous operation to finish.</source>
        <translation>Terminal de pago ocupado. Espere a que termine la operación anterior.</translation>
    </message>
    <message id="speechInvalidReply">
        <source>Invalid payment reply. Please try again.</source>
        <translation>Respuesta de pago no válida. Inténtelo de nuevo.</translation>
    </message>
    <message id="speechCommunicationError">
        <source>Communication error: %1</source>
        <translation>Error de comunicación: %1</translation>
    </message>
    <message id="speechUnexpectedError">
        <source>Unexpected error: %1</source>
        <translation>Error inesperado: %1</translation>
    </message>
    <message id="speechSimulatedRefusal">
        <source>Simulated payment declined. Nothing was charged.</source>
        <translation>Pago simulado rechazado. No se hizo ningún cargo.</translation>
    </message>
</context>
</TS>
