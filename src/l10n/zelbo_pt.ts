<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="welcomeTitle">
        <source>Welcome</source>
        <translation>Bem-vindo</translation>
    </message>
    <message id="startOrderButton">
        <source>Start Order</source>
        <translation>Iniciar Pedido</translation>
    </message>
    <message id="selectLanguageLabel">
        <source>Select Language</source>
        <translation>Selecione o Idioma</translation>
    </message>
    <message id="outOfServiceMessage">
        <source>Temporarily out of service</source>
        <translation>Temporariamente fora de serviço</translation>
    </message>
    <message id="audioGuidanceButton">
        <source>Audio</source>
        <translation>Áudio</translation>
    </message>
    <message id="largerTextButton">
        <source>Larger text and high contrast</source>
        <translation>Letras maiores e alto contraste</translation>
    </message>
    <message id="categoriesTitle">
        <source>Categories</source>
        <translation>Categorias</translation>
    </message>
    <message id="searchHint">
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message id="retryButton">
        <source>Retry</source>
        <translation>Tentar Novamente</translation>
    </message>
    <message id="unavailableBadge">
        <source>Unavailable</source>
        <translation>Indisponível</translation>
    </message>
    <message id="addToCartButton">
        <source>Add to Cart</source>
        <translation>Adicionar ao Carrinho</translation>
    </message>
    <message id="observationsLabel">
        <source>Observations</source>
        <translation>Observações</translation>
    </message>
    <message id="observationsHint">
        <source>Ex: No onions, well done meat...</source>
        <translation>Ex: Sem cebola, ponto da carne mal passado...</translation>
    </message>
    <message id="customizationOptionsTitle">
        <source>Customization Options</source>
        <translation>Opções de Personalização</translation>
    </message>
    <message id="customizableBadge">
        <source>Customizable</source>
        <translation>Personalizável</translation>
    </message>
    <message id="cartTitle">
        <source>Cart</source>
        <translation>Carrinho</translation>
    </message>
    <message id="clearCartTitle">
        <source>Clear Cart</source>
        <translation>Limpar Carrinho</translation>
    </message>
    <message id="clearCartConfirmation">
        <source>Are you sure you want to clear the cart?</source>
        <translation>Tem certeza que deseja limpar o carrinho?</translation>
    </message>
    <message id="cancelButton">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="itemCount" numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n itens</numerusform>
        </translation>
    </message>
    <message id="checkoutButton">
        <source>Checkout</source>
        <translation>Finalizar</translation>
    </message>
    <message id="emptyCartTitle">
        <source>Your cart is empty</source>
        <translation>Seu carrinho está vazio</translation>
    </message>
    <message id="emptyCartHint">
        <source>Add items from the menu to get started</source>
        <translation>Adicione itens do menu para começar</translation>
    </message>
    <message id="backButton">
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message id="removeItemTooltip">
        <source>Remove item</source>
        <translation>Remover item</translation>
    </message>
    <message id="paymentMethodTitle">
        <source>Payment Method</source>
        <translation>Forma de Pagamento</translation>
    </message>
    <message id="selectPaymentMethodPrompt">
        <source>Select payment method</source>
        <translation>Selecione a forma de pagamento</translation>
    </message>
    <message id="creditCardLabel">
        <source>Credit Card</source>
        <translation>Cartão de Crédito</translation>
    </message>
    <message id="debitCardLabel">
        <source>Debit Card</source>
        <translation>Cartão de Débito</translation>
    </message>
    <message id="followCardReaderInstructions">
        <source>Follow the instructions on the card reader</source>
        <translation>Siga as instruções na maquininha de cartão</translation>
    </message>
    <message id="paymentApprovedTitle">
        <source>Payment approved!</source>
        <translation>Pagamento aprovado!</translation>
    </message>
    <message id="thankYouMessage">
        <source>Thank you for your order!</source>
        <translation>Obrigado pelo seu pedido!</translation>
    </message>
    <message id="finishOrderButton">
        <source>Finish Order</source>
        <translation>Finalizar Pedido</translation>
    </message>
    <message id="paymentDeclinedTitle">
        <source>Payment declined</source>
        <translation>Pagamento recusado</translation>
    </message>
    <message id="tryAgainButton">
        <source>Try Again</source>
        <translation>Tentar Novamente</translation>
    </message>
    <message id="simulateSuccessButton">
        <source>Simulate Success</source>
        <translation>Simular Sucesso</translation>
    </message>
    <message id="simulateErrorButton">
        <source>Simulate Error</source>
        <translation>Simular Erro</translation>
    </message>
    <message id="simulatedPaymentNotice">
        <source>Simulated payment: nothing was charged, recorded or printed</source>
        <translation>Pagamento simulado: nada foi cobrado, registrado ou impresso</translation>
    </message>
    <message id="increaseQuantityTooltip">
        <source>Increase quantity</source>
        <translation>Aumentar quantidade</translation>
    </message>
    <message id="decreaseQuantityTooltip">
        <source>Decrease quantity</source>
        <translation>Diminuir quantidade</translation>
    </message>
    <message id="clearSearchTooltip">
        <source>Clear search</source>
        <translation>Limpar busca</translation>
    </message>
    <message id="idleQuestionTitle">
        <source>Are you still there?</source>
        <translation>Ainda está aí?</translation>
    </message>
    <message id="idleContinueButton">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <!-- Spoken by the audio guide. -->
    <message id="speechIntroduction">
        <source>Self-service kiosk: here you place your order and pay. Audio guide on. To move, use Tab or the arrow keys; to choose, Enter; to go back, Escape. To repeat, key 5 or F5. For more volume, the plus key; for less volume, the minus key. To change the language, on the start page go to Português, English or Español and press Enter.</source>
        <translation>Quiosque de autoatendimento: aqui você faz o seu pedido e paga. Guia de áudio ligado. Para se mover, use Tab ou as setas; para escolher, Enter; para voltar, Esc. Para repetir, tecla 5 ou F5. Para mais volume, tecla mais; para menos volume, tecla menos. Para mudar o idioma, na página inicial vá até Português, English ou Español e pressione Enter.</translation>
    </message>
    <message id="speechRoleButton">
        <source>button</source>
        <translation>botão</translation>
    </message>
    <message id="speechRoleTextField">
        <source>text field</source>
        <translation>campo de texto</translation>
    </message>
    <message id="speechSelected">
        <source>selected</source>
        <translation>selecionado</translation>
    </message>
    <message id="speechQuantity">
        <source>Quantity: %1</source>
        <translation>Quantidade: %1</translation>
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
        <translation>Volume %1 de %2</translation>
    </message>
    <message id="speechPaymentStarting">
        <source>Starting payment</source>
        <translation>Iniciando pagamento</translation>
    </message>
    <message id="speechPixWaiting">
        <source>Follow the instructions on the pinpad</source>
        <translation>Siga as instruções no pinpad</translation>
    </message>
    <message id="speechCardWaiting">
        <source>Tap your card or insert it in the reader</source>
        <translation>Aproxime o cartão ou insira no leitor</translation>
    </message>
    <message id="speechCreatingOrder">
        <source>Creating your order</source>
        <translation>Criando pedido</translation>
    </message>
    <message id="speechTefNotConfigured">
        <source>Payment is not set up on this kiosk.</source>
        <translation>Pagamento não configurado neste quiosque.</translation>
    </message>
    <message id="speechReplyTimeout">
        <source>The payment timed out. Please try again.</source>
        <translation>Tempo esgotado aguardando o pagamento. Tente novamente.</translation>
    </message>
    <message id="speechTefUnreachable">
        <source>The payment service is unavailable.</source>
        <translation>Serviço de pagamento indisponível.</translation>
    </message>
    <message id="speechTefBusy">
        <source>The payment terminal is busy. Wait for the previous operation to finish.</source>
        <translation>Terminal de pagamento ocupado. Aguarde a operação anterior.</translation>
    </message>
    <message id="speechInvalidReply">
        <source>Invalid payment reply. Please try again.</source>
        <translation>Resposta inválida do pagamento. Tente novamente.</translation>
    </message>
    <message id="speechCommunicationError">
        <source>Communication error: %1</source>
        <translation>Erro de comunicação: %1</translation>
    </message>
    <message id="speechUnexpectedError">
        <source>Unexpected error: %1</source>
        <translation>Erro inesperado: %1</translation>
    </message>
    <message id="speechSimulatedRefusal">
        <source>Simulated payment declined. Nothing was charged.</source>
        <translation>Pagamento simulado recusado. Nenhuma cobrança foi feita.</translation>
    </message>
</context>
</TS>
