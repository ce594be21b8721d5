// What the console needs of the X server beyond Qt: whether a compositing manager runs
// (a translucent window shows as such only then), and the top-level windows of other
// clients that stand over ours (transient for one of them), with a request to close them
// the way a user's close button asks. Under another platform than xcb there is no
// compositor known and no such window. GUI thread only, on Qt's own X connection.
// A compositor is known by the owner of the screen's _NET_WM_CM_S<n> selection; other
// clients' windows come from the window manager's _NET_CLIENT_LIST (else the root's
// children), transient directly or in a chain; one whose protocols lack WM_DELETE_WINDOW
// is left alone (a client is never killed). Also: a window stacked just under another's
// frame. And the X resources this client holds (the X-Resource extension).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FenetresX11
{
// The X server runs under Qt (platform "xcb").
bool SousX11();
// A compositing manager owns the screen's "_NET_WM_CM_S<n>" selection.
bool CompositeurActif();

struct TFenetreX11
{
  std::uint32_t Id = 0;
  std::string Classe;  // the class part of WM_CLASS
  std::string Titre;   // _NET_WM_NAME, else WM_NAME
};

// The top-level windows, outside this program's own Qt windows, whose WM_TRANSIENT_FOR
// leads to one of AProprietaires, directly or through another window so found. The
// top-levels are the window manager's client list, or the root's children without one.
std::vector<TFenetreX11> FenetresTransitoires(const std::vector<std::uint32_t>& AProprietaires);
// Stacks AFenetre (a window of ours the window manager does not manage) right under the
// top-level window that holds ASoeur (its frame when the window manager gave it one).
void PlacerSous(std::uint32_t AFenetre, std::uint32_t ASoeur);
// Asks the window's client to close it (the WM_DELETE_WINDOW message of its protocols).
// False when the window does not take that message: nothing else is tried, a client is
// never killed.
bool DemanderFermeture(std::uint32_t AFenetre);

// The X resources this program's connection holds now (windows, pixmaps, graphic
// contexts, fonts, cursors, pictures…, summed as the X-Resource extension counts them) and
// how many its connection may hold (its resource-identifier space). False without an X
// server or when the server lacks the extension.
bool RessourcesClient(std::uint64_t& ANombre, std::uint64_t& AQuota);
}  // namespace FenetresX11
