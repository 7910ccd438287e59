// Anchor of the resources library; the .qrc files carry the content.
