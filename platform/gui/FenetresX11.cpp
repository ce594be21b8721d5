/*
 * Queries and drives the X server with raw xcb requests on the connection that Qt already holds.
 * Each public function first gets that connection and gives up with an empty or false result when
 * there is none. Reads wait for the server's reply, which is held in an owning pointer, while the
 * requests that only send something end with a flush. Window searches rest on a few shared helpers
 * for atoms, properties and the list of top-level windows.
 */
#include "platform/gui/FenetresX11.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace FenetresX11
{
namespace
{
// Null under another platform. The connection stays Qt's property, so it must not be closed here.
xcb_connection_t* Connexion()
{
  if (!SousX11()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc, so they must be released with free and not delete.
struct TLiberer
{
  void operator()(void* P) const { std::free(P); }
};
template <class T>
using TReponse = std::unique_ptr<T, TLiberer>;

// With ASiExiste the server does not create an unknown name but answers XCB_ATOM_NONE, which
// Propriete then treats as a missing property. A failed request gives the same value.
xcb_atom_t Atome(xcb_connection_t* C, const char* ANom, bool ASiExiste = false)
{
  TReponse<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      C, xcb_intern_atom(C, ASiExiste, static_cast<std::uint16_t>(std::strlen(ANom)), ANom), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's value, at most AMax 32-bit units of it; empty when it is missing.
TReponse<xcb_get_property_reply_t> Propriete(xcb_connection_t* C, xcb_window_t AFenetre, xcb_atom_t AAtome,
                                             xcb_atom_t AType, std::uint32_t AMax = 1024)
{
  if (AAtome == XCB_ATOM_NONE) return nullptr;
  TReponse<xcb_get_property_reply_t> r(
      xcb_get_property_reply(C, xcb_get_property(C, false, AFenetre, AAtome, AType, 0, AMax), nullptr));
  // A property of another type than AType still yields a reply, with its real type and no value;
  // callers must therefore check the length before reading.
  if (!r || r->type == XCB_ATOM_NONE) return nullptr;
  return r;
}

std::string Texte(xcb_get_property_reply_t* R)
{
  if (!R) return {};
  const auto* d = static_cast<const char*>(xcb_get_property_value(R));
  // The value is not ended by a zero, so its length must be given; zeros inside it are kept, as
  // WM_CLASS needs.
  return std::string(d, static_cast<std::size_t>(xcb_get_property_value_length(R)));
}

xcb_window_t Racine(xcb_connection_t* C)
{
  const xcb_setup_t* s = xcb_get_setup(C);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(s);
  return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The screen number DISPLAY names (":0.1" is screen 1).
int NumeroEcran()
{
  const char* d = std::getenv("DISPLAY");
  const char* point = d ? std::strrchr(d, '.') : nullptr;
  const char* deuxPoints = d ? std::strrchr(d, ':') : nullptr;
  // A dot counts only after the last colon, since a host name before it may hold dots too. ":1.2"
  // gives 2, ":1" gives 0.
  return point && deuxPoints && point > deuxPoints ? std::atoi(point + 1) : 0;
}

std::vector<xcb_window_t> FenetresDuHaut(xcb_connection_t* C, xcb_window_t ARacine)
{
  std::vector<xcb_window_t> r;
  if (auto liste = Propriete(C, ARacine, Atome(C, "_NET_CLIENT_LIST", true), XCB_ATOM_WINDOW, 65536))
  {
    const auto* f = static_cast<const xcb_window_t*>(xcb_get_property_value(liste.get()));
    // The length is in bytes and a window identifier takes four: 12 bytes make 3 windows. An empty
    // list is a valid answer and does not lead to the fallback below.
    r.assign(f, f + xcb_get_property_value_length(liste.get()) / 4);
    return r;
  }
  TReponse<xcb_query_tree_reply_t> arbre(xcb_query_tree_reply(C, xcb_query_tree(C, ARacine), nullptr));
  if (!arbre) return r;
  const xcb_window_t* enfants = xcb_query_tree_children(arbre.get());
  r.assign(enfants, enfants + xcb_query_tree_children_length(arbre.get()));
  return r;
}
}  // namespace

// The test of qGuiApp comes first because the platform has no name before the application exists.
bool SousX11() { return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"); }

bool CompositeurActif()
{
  xcb_connection_t* c = Connexion();
  if (!c) return false;
  const std::string nom = "_NET_WM_CM_S" + std::to_string(NumeroEcran());
  const xcb_atom_t selection = Atome(c, nom.c_str());
  TReponse<xcb_get_selection_owner_reply_t> r(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
  // The reply also arrives when nobody owns the selection, so the owner itself must be tested.
  return r && r->owner != XCB_WINDOW_NONE;
}

std::vector<TFenetreX11> FenetresTransitoires(const std::vector<std::uint32_t>& AProprietaires)
{
  std::vector<TFenetreX11> r;
  xcb_connection_t* c = Connexion();
  if (!c || AProprietaires.empty()) return r;
  std::set<xcb_window_t> nos;
  // Windows without a platform handle are skipped: winId() would create a native window for them
  // as a side effect.
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->handle()) nos.insert(static_cast<xcb_window_t>(w->winId()));
  // Starts with the owners given and grows with each window found, which is what lets chains be
  // followed.
  std::set<xcb_window_t> proprietaires(AProprietaires.begin(), AProprietaires.end());
  const xcb_atom_t classe = XCB_ATOM_WM_CLASS, transitoire = XCB_ATOM_WM_TRANSIENT_FOR;
  const xcb_atom_t nomNet = Atome(c, "_NET_WM_NAME"), utf8 = Atome(c, "UTF8_STRING");
  std::vector<xcb_window_t> restantes;
  for (const xcb_window_t f : FenetresDuHaut(c, Racine(c)))
    if (!nos.count(f) && !proprietaires.count(f)) restantes.push_back(f);
  // Until nothing is added: a window transient for a window found is found in turn.
  for (bool ajout = true; ajout;)
  {
    // The list's order does not matter. With owner 10, window 30 transient for 20 and 20 for 10,
    // listed as 30, 20: the first pass takes only 20, the second takes 30, the third adds nothing
    // and ends the loop.
    ajout = false;
    for (auto it = restantes.begin(); it != restantes.end();)
    {
      auto t = Propriete(c, *it, transitoire, XCB_ATOM_WINDOW, 1);
      // The length of 4 bytes guarantees one whole identifier before it is read; an empty value or
      // one of another type fails here.
      const bool trouvee = t && xcb_get_property_value_length(t.get()) == 4 &&
                           proprietaires.count(*static_cast<const xcb_window_t*>(xcb_get_property_value(t.get())));
      if (!trouvee)
      {
        ++it;
        continue;
      }
      TFenetreX11 f;
      f.Id = *it;
      const std::string c2 = Texte(Propriete(c, *it, classe, XCB_ATOM_STRING).get());
      // WM_CLASS holds the instance, then the class, each ended by a zero.
      if (const auto zero = c2.find('\0'); zero != std::string::npos) f.Classe = c2.substr(zero + 1);
      // From "xterm", zero, "XTerm", zero, the cut above leaves "XTerm" and its final zero, which
      // is dropped here.
      if (!f.Classe.empty() && f.Classe.back() == '\0') f.Classe.pop_back();
      f.Titre = Texte(Propriete(c, *it, nomNet, utf8).get());
      if (f.Titre.empty()) f.Titre = Texte(Propriete(c, *it, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).get());
      r.push_back(std::move(f));
      proprietaires.insert(*it);
      // Taking the window out ensures it is reported once and that the passes end, as each further
      // pass needs a shorter list.
      it = restantes.erase(it);
      ajout = true;
    }
  }
  return r;
}

void PlacerSous(std::uint32_t AFenetre, std::uint32_t ASoeur)
{
  xcb_connection_t* c = Connexion();
  if (!c) return;
  // The sibling must be a child of the root: climb from the window to its frame.
  xcb_window_t soeur = ASoeur;
  for (;;)
  {
    TReponse<xcb_query_tree_reply_t> arbre(xcb_query_tree_reply(c, xcb_query_tree(c, soeur), nullptr));
    // Stops when the parent is the root, so soeur is then the frame, or the window itself if it
    // has none. A failed query keeps the last window reached.
    if (!arbre || arbre->parent == XCB_WINDOW_NONE || arbre->parent == arbre->root) break;
    soeur = arbre->parent;
  }
  // The values must follow the order of the mask's bits, sibling before stacking mode, whatever
  // the order in which the flags are written.
  const std::uint32_t valeurs[] = {soeur, XCB_STACK_MODE_BELOW};
  xcb_configure_window(c, AFenetre, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, valeurs);
  // xcb only queues requests; without the flush this one could wait in the buffer until some later
  // traffic.
  xcb_flush(c);
}

// True means that the message was sent, not that the window has closed: its client may ask the
// user or refuse.
bool DemanderFermeture(std::uint32_t AFenetre)
{
  xcb_connection_t* c = Connexion();
  if (!c) return false;
  const xcb_atom_t protocoles = Atome(c, "WM_PROTOCOLS"), supprimer = Atome(c, "WM_DELETE_WINDOW");
  auto p = Propriete(c, AFenetre, protocoles, XCB_ATOM_ATOM, 64);
  if (!p) return false;
  const auto* atomes = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.get()));
  const auto* fin = atomes + xcb_get_property_value_length(p.get()) / 4;
  // A client that does not list the protocol would ignore the message, so the caller learns it
  // from the result.
  if (std::find(atomes, fin, supprimer) == fin) return false;
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = AFenetre;
  m.type = protocoles;
  m.data.data32[0] = supprimer;
  m.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window.
  xcb_send_event(c, false, AFenetre, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(c);
  return true;
}
bool RessourcesClient(std::uint64_t& ANombre, std::uint64_t& AQuota)
{
  xcb_connection_t* c = Connexion();
  if (!c) return false;
  // This reply belongs to xcb's cache and must not be freed, hence the plain pointer.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
  if (!extension || !extension->present) return false;
  // Any identifier of the connection's space names the client: its base does.
  const xcb_setup_t* s = xcb_get_setup(c);
  TReponse<xcb_res_query_client_resources_reply_t> r(
      xcb_res_query_client_resources_reply(c, xcb_res_query_client_resources(c, s->resource_id_base), nullptr));
  if (!r) return false;
  // The outputs are written only from here on; on a false result the caller's values are
  // unchanged.
  ANombre = 0;
  for (xcb_res_type_iterator_t t = xcb_res_query_client_resources_types_iterator(r.get()); t.rem; xcb_res_type_next(&t))
    ANombre += t.data->count;
  // Each bit set in the mask doubles the identifiers available: 0x1FFFFF has 21 bits, hence
  // 2097152.
  AQuota = std::uint64_t{1} << std::popcount(s->resource_id_mask);
  return true;
}
}  // namespace FenetresX11
