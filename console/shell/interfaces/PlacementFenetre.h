// Where a form was left on the screen, kept from one showing to the next in the user's
// registry (one value per form name under "\Software\Kovalin\Placements": its left and
// top edges, its width and height). Main thread only.
#pragma once

class TKVCustomForm;

// Puts the form back where it was saved; a form never saved keeps its own placement
// (centred on what it opens over). Call before the form is placed: at its showing.
void ChargerPlacementFenetre(TKVCustomForm& AForme);
// Keeps the form's place and size; a maximised or minimised form keeps the last saved
// one.
void SauverPlacementFenetre(TKVCustomForm& AForme);
