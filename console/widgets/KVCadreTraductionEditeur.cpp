/*
 * Builds the dialog box for a help message described in JSON. Charger finds the description by
 * name and wraps its bytes in a stream; ChargerFlux decodes and parses it and does the rest. The
 * HTML goes into a viewer first, because its measured size decides the size of the box, and that
 * same viewer is then handed to the box as its content. Showing the box is left to the caller, who
 * must keep the panel alive meanwhile, since its destructor deletes both.
 */
#include "console/widgets/KVCadreTraductionEditeur.h"

#include <QFile>

#include <charconv>

#include <nlohmann/json.hpp>

#include "console/html/KVHTMLViewer.h"
#include "console/shell/interfaces/JSONUtilitaire.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVMessages.h"
#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TKVTraductionEditeur)

namespace
{
// The set written as an unsigned decimal of at most 32 bits; empty otherwise.
TKVBDBoutons BoutonsDescription(const std::string& ATexte)
{
  TKVBDBoutons r;
  std::uint32_t bits = 0;
  const char* fin = ATexte.data() + ATexte.size();
  const auto [p, erreur] = std::from_chars(ATexte.data(), fin, bits);
  // The whole text must be one number: "6" gives the ordinals 1 and 2, while "6 ", "-1" or a value
  // above 4294967295 gives the empty set.
  if (ATexte.empty() || erreur != std::errc() || p != fin) return r;
  for (std::size_t i = 0; i < NOMBRE_KVBD_BOUTONS; ++i)
    if (bits & (1u << i)) r.Inclure(static_cast<TKVBDBouton>(i));
  return r;
}
}  // namespace

std::string CheminDescriptionMessage(const std::string& ANom) { return ":/RT_HTML/" + ANom; }

TKVTraductionEditeur::TKVTraductionEditeur(QWidget* AOwner) : TKVCustomSkinPanel(AOwner) { hide(); }

TKVTraductionEditeur::~TKVTraductionEditeur()
{
  CommencerDestruction();
  // A QPointer turns null once Qt has destroyed its object, so neither delete can hit a viewer or
  // box already gone.
  delete FViewer.data();
  delete FBoite.data();
}

void TKVTraductionEditeur::Charger(const std::string& ANomRessource)
{
  FNomRessource = ANomRessource;
  QFile fichier(QString::fromStdString(CheminDescriptionMessage(ANomRessource)));
  if (ANomRessource.empty() || !fichier.open(QIODevice::ReadOnly))
    throw EResNotFound(Format(LoadResString(Vcl_Consts_RS_SResNotFound_S), {ANomRessource}));
  const QByteArray octets = fichier.readAll();
  TRessourceTexte flux(std::span(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                                 static_cast<std::size_t>(octets.size())));
  ChargerFlux(flux);
}

void TKVTraductionEditeur::ChargerFlux(TStream& AFlux)
{
  std::string texte;
  const TEncoding* encodage = nullptr;
  AFlux.Seek(0, soBeginning);
  LireContenuTexte(AFlux, texte, TEncoding::UTF8(), encodage);
  // An empty text leaves the kind, viewer and box of an earlier load in place.
  if (texte.empty()) return;

  std::string html, titre, boutonsTexte;
  std::int32_t genre = 0, largeur = LargeurDefaut;
  TKVBDBoutons boutons{KVBFermer};
  {
    const std::unique_ptr<TJSONObjet> objet = TJSONUtilitaire::Parse(texte);
    html = TJSONUtilitaire::GetStringBrute(objet.get(), "html");
    TJSONUtilitaire::GetString(objet.get(), "titre", titre, -1);
    TJSONUtilitaire::GetInteger(objet.get(), "type", genre);
    if (!TJSONUtilitaire::GetInteger(objet.get(), "width", largeur)) largeur = LargeurDefaut;
    // Without "boutons" the close button set above stays; a value that is read but malformed
    // replaces it with an empty set.
    if (TJSONUtilitaire::GetVariable(objet.get(), "boutons", TypeHttpSetOf_MrFiche, boutonsTexte))
      boutons = BoutonsDescription(boutonsTexte);
  }
  FGenre = static_cast<std::uint8_t>(genre);

  delete FViewer.data();
  FViewer = new TKVHTMLViewer(this);
  FViewer->SetParentColor(true);
  FViewer->SetAutoScroll(true);
  FViewer->Document().SetLineSpacing(TypeLineSpacing::lsTiny);
  FViewer->SetHTML(html);
  FViewer->SetCompactMode(true);

  // The width is limited before scaling, so a negative "width" counts as 0; the layout then gives
  // the height the text needs.
  TRect contenu{};
  contenu = FViewer->CalcDocumentRect(contenu, ScaleToDPI(static_cast<std::int32_t>(
                                                   std::clamp<std::int64_t>(largeur, 0, TKVCustomHTMLViewer::HauteurMax))));
  const std::int32_t hauteur = std::min(contenu.Height(), ScaleToDPI(HauteurMaxContenu));

  QWidget* proprietaire = GetFichePremierPlan();
  TKVCustomBoiteDeDialogue* boite = nullptr;
  switch (genre)
  {
    case 1: boite = TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(proprietaire, boutons, titre, FViewer.data()); break;
    case 2: boite = TKVCustomForm::Creer<TKVInformation>(proprietaire, FViewer.data()); break;
    case 3: boite = TKVCustomForm::Creer<TKVConfirmation>(proprietaire, boutons, FViewer.data()); break;
    case 4: boite = TKVCustomForm::Creer<TKVMrFiche>(proprietaire, titre, FViewer.data()); break;
    default: return;
  }
  delete FBoite.data();
  FBoite = boite;
  // The scroll bar's width is added so that the bar takes no room from the text measured above.
  FBoite->SetTailleContenu(contenu.Width() + FViewer->ScrollBarWidth(), hauteur);
  FViewer->SetHTML(html);
}
