#pragma once

// Keeps what is typed into password fields (any QLineEdit whose echo mode is
// not Normal) away from accessibility clients. Qt 6.4's line edit reports the
// inserted and removed text of such a field in clear in its text events, so
// any client on the accessibility bus heard the password key by key, and the
// whole of it when the field was cleared after the login. The events of those
// fields are passed on with every character replaced by the mask character
// the field shows, so a screen reader still announces each typed character;
// a query of the field's text or value gives only mask characters too.
namespace PasswordAccessibility {

// Installs the event filter and the fields' accessible interface; once per
// application, before the first window is created.
void install();

} // namespace PasswordAccessibility
