// The objects an HTML text may name: a "tobject" attribute resolves only to an object
// registered here, never to an address read from the text. Registering answers the
// text to write in the attribute; the owner unregisters the object before freeing it.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

class TObject;

// The hexadecimal text naming AObjet (the same text while it stays registered).
std::string EnregistrerObjetHtml(TObject* AObjet);
void RetirerObjetHtml(TObject* AObjet);
// The registered object that AText names; nullptr for any other text.
TObject* ObjetHtmlEnregistre(std::string_view AText);
