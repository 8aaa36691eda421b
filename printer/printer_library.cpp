// Anchor of the printer library target; the commands live beside it.
