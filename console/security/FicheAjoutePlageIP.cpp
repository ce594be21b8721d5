/*
 * Lets the user enter a range of IP addresses, either as one block (address and mask) or as an
 * interval, and returns it as a list of blocks. Saisir builds the form, applies an optional
 * preselection, shows it modally and reads GetBlocs after OK. A click on an address field opens an
 * entry whose text goes to a Confirmer method; this validates it, rewrites the captions, then
 * refills the masks or recalculates the interval. Captions, mask box and list are themselves the
 * state: GetBlocs parses their texts again, so what is displayed must stay parseable.
 */
#include "console/security/FicheAjoutePlageIP.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "platform/gui/Couleurs.h"

KV_CLASSE_IMPL(TFicheAjoutePlageIP)

namespace fiche_ajoute_plage_ip
{
// The longest address text: eight groups of four hexadecimal digits.
constexpr std::int32_t LONGUEUR_MAX_ADRESSE = 39;

// Holds the one observer shared by all instances. Being local to the function, it is constructed
// on the first call, whatever the initialisation order of other files. The reference lets the same
// function serve to set it and to run it.
std::function<void(TFicheAjoutePlageIP*)>& ObservateurAjoutePlageIP()
{
  static std::function<void(TFicheAjoutePlageIP*)> observateur;
  return observateur;
}

// The parts of a mask item, at most three.
std::vector<std::string> Parties(const std::string& ATexte)
{
  std::vector<std::string> parties;
  std::size_t debut = 0;
  for (;;)
  {
    const std::size_t fin = ATexte.find(';', debut);
    parties.push_back(ATexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return parties;
    debut = fin + 1;
  }
}

// Without a ';' the search gives npos and the whole text is returned, which suits the IPv6 items:
// "/64" stays "/64".
std::string PremierePartie(const std::string& ATexte) { return ATexte.substr(0, ATexte.find(';')); }

// The address alone, block size dropped.
TypeAdresseIP SansBloc(TypeAdresseIP AAdresse)
{
  // The parameter is a copy, so the caller's address keeps its block size.
  AAdresse.Prefixe = 0;
  return AAdresse;
}

std::string TexteAdresse(const TypeAdresseIP& AAdresse) { return SansBloc(AAdresse).EnChaine(); }

std::string MasqueIPv4(std::int32_t ABits)
{
  // Zero is handled apart because shifting a 32-bit value by 32 is undefined. For 24 the shift is
  // 8 and gives 0xFFFFFF00, written below as 255.255.255.0. ABits must not exceed 32, or the shift
  // count would be negative.
  const std::uint32_t m = ABits <= 0 ? 0u : (0xFFFFFFFFu << (32 - ABits));
  return std::to_string(m >> 24) + "." + std::to_string((m >> 16) & 0xFF) + "." + std::to_string((m >> 8) & 0xFF) +
         "." + std::to_string(m & 0xFF);
}

std::string LibelleMasqueIPv4(std::int32_t ABits)
{
  // Only five lengths have a label. The empty text for the others tells TextesMasques to leave out
  // the third part.
  switch (ABits)
  {
    case 32: return LoadResString(FicheAjoutePlageIP_RS_CetteAdresse);
    case 24: return LoadResString(FicheAjoutePlageIP_RS_ClasseC);
    case 16: return LoadResString(FicheAjoutePlageIP_RS_ClasseB);
    case 8: return LoadResString(FicheAjoutePlageIP_RS_ClasseA);
    case 0: return LoadResString(FicheAjoutePlageIP_RS_Toutes);
    default: return {};
  }
}

// Low bits clear, counted from the lowest; the whole width for the all-zero address.
std::int32_t BitsBasNuls(const TypeAdresseIP& AAdresse)
{
  std::int32_t n = 0;
  while (n < AAdresse.NombreBits() && !AAdresse.Bit(n)) ++n;
  return n;
}

// The address is stored nowhere but in the caption, so it is parsed at each use. Callers test
// EstVide for a field not yet filled.
TypeAdresseIP Lire(const TKVPanelEdit* AChamp) { return TypeAdresseIP(AChamp->Caption()); }
}  // namespace fiche_ajoute_plage_ip

// Builds both pages, then sets the captions, the initial states and finally the handlers. The
// order counts: the radio buttons are frozen at the size their captions give them, and the
// handlers use widgets from both pages.
TFicheAjoutePlageIP::TFicheAjoutePlageIP(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheAjoutePlageIP_RS_Titre), 1)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(460, 330);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(6);

  auto* radios = new QHBoxLayout();
  radios->setSpacing(5);
  FRadioBloc = new TKVRadioButton(this);
  FRadioBloc->SetName("irdbtnConfigMasque");
  FRadioPlage = new TKVRadioButton(this);
  FRadioPlage->SetName("irdbtnConfigPlage");
  radios->addWidget(FRadioBloc);
  radios->addWidget(FRadioPlage);
  radios->addStretch(1);
  principal->addLayout(radios);

  FGroupe = new TKVGroupBox(this);
  // Both pages share this layout. A hidden widget takes no room in a Qt layout, so the visible
  // page gets the whole box.
  auto* pages = new QVBoxLayout(FGroupe);
  pages->setContentsMargins(8, 8, 8, 8);
  principal->addWidget(FGroupe, 1);

  // The block page.
  FPanelBloc = new TKVSkinPanel(FGroupe);
  FPanelBloc->setObjectName("pnlConfigMasque");
  auto* bloc = new QVBoxLayout(FPanelBloc);
  bloc->setContentsMargins(0, 0, 0, 0);
  FLblInformationsBloc = new TKVLabel(FPanelBloc);
  FLblInformationsBloc->setObjectName("lblInformationsBloc");
  FLblInformationsBloc->setWordWrap(true);
  bloc->addWidget(FLblInformationsBloc);
  auto* grilleBloc = new QGridLayout();
  grilleBloc->setHorizontalSpacing(6);
  FLblAdresseDebut = new TKVLabel(FPanelBloc);
  FLblAdresseDebut->setObjectName("lblAdresseDebut");
  FEditIPDebut = new TKVPanelEdit(FPanelBloc);
  FEditIPDebut->SetName("KVPanelEditIPDebut");
  FLblAdresseDebut->setBuddy(FEditIPDebut);
  FEditIPDebut->setMinimumWidth(250);
  FLblBarre = new TKVLabel(FPanelBloc);
  FLblBarre->setObjectName("KVLabel3");
  FLblMasque = new TKVLabel(FPanelBloc);
  FLblMasque->setObjectName("lblMasque");
  FComboMasque = new TKVComboBox(FPanelBloc);
  FComboMasque->SetName("icmbxMasque");
  FComboMasque->setMinimumWidth(70);
  grilleBloc->addWidget(FLblAdresseDebut, 0, 0);
  grilleBloc->addWidget(FLblMasque, 0, 2);
  grilleBloc->addWidget(FEditIPDebut, 1, 0);
  grilleBloc->addWidget(FLblBarre, 1, 1);
  grilleBloc->addWidget(FComboMasque, 1, 2);
  grilleBloc->setColumnStretch(0, 1);
  bloc->addLayout(grilleBloc);
  FLblIndication = new TKVLabel(FPanelBloc);
  FLblIndication->setObjectName("lblIndicationPlageAutorisee");
  FLblIndication->setWordWrap(true);
  bloc->addWidget(FLblIndication);
  bloc->addStretch(1);
  pages->addWidget(FPanelBloc);

  // The interval page.
  FPanelPlage = new TKVSkinPanel(FGroupe);
  FPanelPlage->setObjectName("pnlConfigPlage");
  auto* plage = new QVBoxLayout(FPanelPlage);
  plage->setContentsMargins(0, 0, 0, 0);
  FLblInformationsPlage = new TKVLabel(FPanelPlage);
  FLblInformationsPlage->setObjectName("lblInformationsPlage");
  FLblInformationsPlage->setWordWrap(true);
  plage->addWidget(FLblInformationsPlage);
  FLblPlageDebut = new TKVLabel(FPanelPlage);
  FLblPlageDebut->setObjectName("lblPlageDebut");
  FEditPlageDebut = new TKVPanelEdit(FPanelPlage);
  FEditPlageDebut->SetName("KVPanelEditPlageDebut");
  FLblPlageDebut->setBuddy(FEditPlageDebut);
  FLblPlageFin = new TKVLabel(FPanelPlage);
  FLblPlageFin->setObjectName("lblPlageFin");
  FEditPlageFin = new TKVPanelEdit(FPanelPlage);
  FEditPlageFin->SetName("KVPanelEditPlageFin");
  FLblPlageFin->setBuddy(FEditPlageFin);
  for (QWidget* w : std::initializer_list<QWidget*>{FLblPlageDebut, FEditPlageDebut, FLblPlageFin, FEditPlageFin})
    plage->addWidget(w);
  FLblPlagesAutorisees = new TKVLabel(FPanelPlage);
  FLblPlagesAutorisees->setObjectName("lblPlagesAutorisees");
  plage->addWidget(FLblPlagesAutorisees);
  FListeMasques = new TKVListBox(FPanelPlage);
  FListeMasques->setObjectName("ilstbxMasquesAAjouter");
  plage->addWidget(FListeMasques, 1);
  pages->addWidget(FPanelPlage);

  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  FBtnOk = new TKVButton(this);
  FBtnOk->setObjectName("btnOk");
  FBtnAnnuler = new TKVButton(this);
  FBtnAnnuler->setObjectName("btnAnnuler");
  boutons->addWidget(FBtnOk);
  boutons->addWidget(FBtnAnnuler);
  principal->addLayout(boutons);
  FBtnOk->setDefault(true);

  FRadioBloc->SetCaption(LoadResString(FicheAjoutePlageIP_RS_ParBloc));
  FRadioPlage->SetCaption(LoadResString(FicheAjoutePlageIP_RS_ParPlage));
  FLblInformationsBloc->SetCaption(LoadResString(FicheAjoutePlageIP_RS_InformationsBloc));
  FLblAdresseDebut->SetCaption(LoadResString(FicheAjoutePlageIP_RS_AdresseDebut));
  FLblBarre->SetCaption("/");
  FLblMasque->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Masque));
  FLblInformationsPlage->SetCaption(LoadResString(FicheAjoutePlageIP_RS_InformationsPlage));
  FLblPlageDebut->SetCaption(LoadResString(FicheAjoutePlageIP_RS_PlageDebut));
  FLblPlageFin->SetCaption(LoadResString(FicheAjoutePlageIP_RS_PlageFin));
  FLblPlagesAutorisees->SetCaption(LoadResString(FicheAjoutePlageIP_RS_PlagesAutorisees));
  // The radio buttons size themselves to their captions: the layout keeps that size.
  for (TKVRadioButton* r : {FRadioBloc, FRadioPlage}) r->setFixedSize(r->size());
  FBtnOk->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Valider));
  FBtnAnnuler->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Annuler));
  // Hints of disabled controls are given when they are enabled.
  FEditIPDebut->setToolTip(QString::fromStdString(LoadResString(FicheAjoutePlageIP_RS_HintAdresseDebut)));
  FEditPlageDebut->setToolTip(QString::fromStdString(LoadResString(FicheAjoutePlageIP_RS_HintPlageDebut)));
  FListeMasques->setToolTip(QString::fromStdString(LoadResString(FicheAjoutePlageIP_RS_HintMasquesAAjouter)));
  for (TKVLabel* l : {FLblAdresseDebut, FLblMasque, FLblPlageDebut, FLblPlageFin})
  {
    // The style is extended, not replaced, so that other style flags of the label survive.
    l->Font().SetStyle(l->Font().Style() | fsBold);
    l->AppliquerFont();
  }
  // These three have nothing to show yet: RemplirMasques reveals the indication, CalculerBlocs the
  // list and its label.
  FLblIndication->hide();
  FListeMasques->hide();
  FLblPlagesAutorisees->hide();
  // The masks depend on the address, so the box opens only when RemplirMasques has one to work
  // from.
  FComboMasque->setEnabled(false);
  // Stays closed until a first address has produced blocks; the end is then proposed by
  // ConfirmerDebutPlage and can be edited.
  FEditPlageFin->setEnabled(false);

  FComboMasque->SetOnCalcItemWidth([this](QWidget*, TCanvas& ACanvas, std::int32_t)
                                   { return LargeurItemMasque(ACanvas); });
  FComboMasque->SetOnComboBoxDrawItem(
      [this](QWidget*, TCanvas& ACanvas, std::int32_t AIndex, std::int32_t, std::int32_t, const TRect& ARect,
             TOwnerDrawState AEtat)
      {
        // The colours are set before drawing because DessinerItemMasque fills the row with the
        // current brush and does not look at the selection itself.
        ACanvas.Brush().Color = (AEtat & odSelected) ? clHighlight : clWindow;
        ACanvas.Font().SetColor((AEtat & odSelected) ? clHighlightText : clWindowText);
        DessinerItemMasque(ACanvas, AIndex, ARect, false);
      });
  // The closed box is drawn by the same method with AFerme true, which writes the length alone and
  // leaves the background as it is.
  FComboMasque->SetOnClosedBoxDrawItem([this](QWidget*, TCanvas& ACanvas, std::int32_t AIndex, std::int32_t,
                                              std::int32_t, const TRect& ARect, TOwnerDrawState)
                                       { DessinerItemMasque(ACanvas, AIndex, ARect, true); });
  // Qt emits activated for a choice by the user, not for setCurrentIndex; code that changes the
  // selection has to refresh the indication itself, as RemplirMasques does.
  connect(FComboMasque, qOverload<int>(&QComboBox::activated), this, [this](int) { MettreAJourIndication(); });
  for (TKVPanelEdit* e : {FEditIPDebut, FEditPlageDebut, FEditPlageFin}) e->installEventFilter(this);
  FRadioBloc->SetOnClick([this](TObject*) { RadioConfigClick(true); });
  FRadioPlage->SetOnClick([this](TObject*) { RadioConfigClick(false); });
  // The result set here is what ShowModal returns and Saisir compares with mrOk.
  connect(FBtnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Comes last because RadioConfigClick touches the OK button, both panels and the fields, all of
  // which must exist by then.
  FRadioBloc->SetChecked(true);
}

// Replaces the previous observer; an empty function removes it, since Saisir tests for one before
// calling.
void TFicheAjoutePlageIP::SetObservateurOuverture(std::function<void(TFicheAjoutePlageIP*)> AObservateur)
{
  fiche_ajoute_plage_ip::ObservateurAjoutePlageIP() = std::move(AObservateur);
}

// Turns a left press on an address field into the opening of its entry. The press is consumed even
// when the field is disabled, so the field never handles it; other events go on to the base class.
bool TFicheAjoutePlageIP::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The type is tested before the cast, which is valid only for a mouse event.
  if (AEvenement->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
  {
    if (AObjet == FEditIPDebut)
    {
      if (FEditIPDebut->isEnabled()) KVPanelEditIPDebutClick();
      return true;
    }
    if (AObjet == FEditPlageDebut || AObjet == FEditPlageFin)
    {
      auto* champ = static_cast<TKVPanelEdit*>(AObjet);
      if (champ->isEnabled()) KVPanelEditPlageClick(champ);
      return true;
    }
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

// Switches page. OK is disabled first and comes back only if the page shown already has complete
// input, through RemplirMasques or CalculerBlocs; disabling it afterwards would undo their work.
void TFicheAjoutePlageIP::RadioConfigClick(bool ABloc)
{
  FBtnOk->setEnabled(false);
  FPanelBloc->setVisible(ABloc);
  FPanelPlage->setVisible(!ABloc);
  if (ABloc)
  {
    // The current mask is copied out before the refill, which clears the box, and passed on so
    // that the same length is selected again.
    const std::string masque = FComboMasque->currentText().toStdString();
    if (!FEditIPDebut->Caption().empty() && !masque.empty())
      RemplirMasques(FEditIPDebut->Caption(), fiche_ajoute_plage_ip::PremierePartie(masque));
  }
  else
    CalculerBlocs();
}

void TFicheAjoutePlageIP::KVPanelEditIPDebutClick()
{
  // The entry starts from the current caption. If it does not end in a confirmation, nothing is
  // written back and the old address remains.
  std::string texte = FEditIPDebut->Caption();
  TypeToucheDeValidation touche = tvAucune;
  if (OuvrirSaisieSurControle(FEditIPDebut, fiche_ajoute_plage_ip::LONGUEUR_MAX_ADRESSE, true, false, nullptr, touche,
                              texte, nullptr))
    ConfirmerAdresseBloc(texte);
}

void TFicheAjoutePlageIP::KVPanelEditPlageClick(TKVPanelEdit* AChamp)
{
  // One handler serves both ends of the interval. The length limit is 39 because eight groups make
  // 32 digits and the separators between them add 7.
  std::string texte = AChamp->Caption();
  TypeToucheDeValidation touche = tvAucune;
  if (!OuvrirSaisieSurControle(AChamp, fiche_ajoute_plage_ip::LONGUEUR_MAX_ADRESSE, true, false, nullptr, touche, texte,
                               nullptr))
    return;
  if (AChamp == FEditPlageDebut)
    ConfirmerDebutPlage(texte);
  else
    ConfirmerFinPlage(texte);
}

bool TFicheAjoutePlageIP::ConfirmerAdresseBloc(const std::string& ATexte)
{
  if (!TypeAdresseIP::EstValide(ATexte))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_AdresseInvalide));
    return false;
  }
  const TypeAdresseIP saisie(ATexte);
  std::string adresse, prefixe;
  saisie.GetAdressePrefixe(adresse, prefixe);
  FEditIPDebut->SetCaption(adresse);
  // Without a block size the empty prefix matches no mask, so RemplirMasques keeps the first item,
  // the single address.
  RemplirMasques(adresse, saisie.Prefixe == 0 ? std::string() : prefixe);
  return true;
}

bool TFicheAjoutePlageIP::ConfirmerDebutPlage(const std::string& ATexte)
{
  if (!TypeAdresseIP::EstValide(ATexte))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_AdresseInvalide));
    return false;
  }
  const TypeAdresseIP debut = fiche_ajoute_plage_ip::SansBloc(TypeAdresseIP(ATexte));
  FEditPlageDebut->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(debut));
  // The top address has no next one: the next would wrap to the bottom of the space and the
  // swapped interval would allow every address.
  bool report = false;
  const TypeAdresseIP suivante = debut.Incre(report);
  FEditPlageFin->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(report ? debut : suivante));
  CalculerBlocs();
  return true;
}

bool TFicheAjoutePlageIP::ConfirmerFinPlage(const std::string& ATexte)
{
  if (!TypeAdresseIP::EstValide(ATexte))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_AdresseInvalide));
    return false;
  }
  const TypeAdresseIP fin = fiche_ajoute_plage_ip::SansBloc(TypeAdresseIP(ATexte));
  const TypeAdresseIP debut = fiche_ajoute_plage_ip::Lire(FEditPlageDebut);
  // An interval joins addresses of one kind.
  if (!debut.EstVide() && debut.GenreIP() != fin.GenreIP())
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_FamillesDifferentes));
    return false;
  }
  if (!debut.EstVide() && !(fin >= debut))
  {
    // Both addresses were parsed beforehand, so overwriting the start field does not lose the
    // value that now goes to the end.
    FEditPlageDebut->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(fin));
    FEditPlageFin->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(debut));
  }
  else
    FEditPlageFin->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(fin));
  CalculerBlocs();
  return true;
}

std::vector<std::string> TFicheAjoutePlageIP::TextesMasques(const TypeAdresseIP& AAdresse)
{
  std::vector<std::string> textes;
  if (AAdresse.EstVide()) return textes;
  const std::int32_t largeur = AAdresse.NombreBits();
  const bool ipv4 = AAdresse.GenreIP() == TypeAdresseIP::GenreIPv4;
  // Only the masks that keep the address first in its block.
  for (std::int32_t n = largeur; n >= largeur - fiche_ajoute_plage_ip::BitsBasNuls(AAdresse); --n)
  {
    std::string texte = Format("/%d", {n});
    if (ipv4)
    {
      const std::string libelle = fiche_ajoute_plage_ip::LibelleMasqueIPv4(n);
      // An empty label goes together with its ';', so that Parties does not find an empty third
      // part.
      texte = Format(libelle.empty() ? "%s;%s" : "%s;%s;%s", {texte, fiche_ajoute_plage_ip::MasqueIPv4(n), libelle});
    }
    textes.push_back(std::move(texte));
  }
  return textes;
}

// Rebuilds the mask box for an address and opens the controls that depend on it. APrefixe is the
// length to select, written with its slash as in "/24"; one that is not among the masks leaves the
// first item selected.
void TFicheAjoutePlageIP::RemplirMasques(const std::string& AAdresse, const std::string& APrefixe)
{
  FComboMasque->setEnabled(true);
  FComboMasque->setToolTip(QString::fromStdString(LoadResString(FicheAjoutePlageIP_RS_HintMasque)));
  FBtnOk->setEnabled(true);
  FLblIndication->show();
  FComboMasque->clear();
  const TypeAdresseIP adresse(AAdresse);
  // The tag keeps the address width for LargeurItemMasque. It is set before the items are added so
  // that a width asked for meanwhile is the right one.
  FComboMasque->SetTag(adresse.GenreIP() == TypeAdresseIP::GenreIPv6 ? 128 : 32);
  std::int32_t choisi = 0;
  for (const std::string& texte : TextesMasques(adresse))
  {
    // The count before the addition is the index this item is about to take.
    if (fiche_ajoute_plage_ip::PremierePartie(texte) == APrefixe) choisi = FComboMasque->count();
    FComboMasque->addItem(QString::fromStdString(texte));
  }
  FComboMasque->setCurrentIndex(FComboMasque->count() > 0 ? choisi : -1);
  // Needed here because selecting an index from code does not emit activated.
  MettreAJourIndication();
}

// The result depends on the checked radio button: at most one block from the block page, or one
// per line of the interval list. Texts that parse to an empty address are skipped, so the list may
// be empty.
std::vector<TypeAdresseIP> TFicheAjoutePlageIP::GetBlocs() const
{
  std::vector<TypeAdresseIP> blocs;
  if (FRadioBloc->Checked())
  {
    const TypeAdresseIP bloc(FEditIPDebut->Caption() +
                             fiche_ajoute_plage_ip::PremierePartie(FComboMasque->currentText().toStdString()));
    if (!bloc.EstVide()) blocs.push_back(bloc);
    return blocs;
  }
  for (int i = 0; i < FListeMasques->count(); ++i)
  {
    const TypeAdresseIP bloc(FListeMasques->item(i)->text().toStdString());
    if (!bloc.EstVide()) blocs.push_back(bloc);
  }
  return blocs;
}

// Returns the lines of the interval list as displayed, whichever page is active, unlike GetBlocs.
std::vector<std::string> TFicheAjoutePlageIP::LignesBlocs() const
{
  std::vector<std::string> lignes;
  for (int i = 0; i < FListeMasques->count(); ++i) lignes.push_back(FListeMasques->item(i)->text().toStdString());
  return lignes;
}

void TFicheAjoutePlageIP::MettreAJourIndication()
{
  const std::vector<TypeAdresseIP> blocs = GetBlocs();
  if (blocs.empty())
  {
    FLblIndication->SetCaption({});
    return;
  }
  const std::string premiere = fiche_ajoute_plage_ip::TexteAdresse(blocs.front().Premier());
  const std::string derniere = fiche_ajoute_plage_ip::TexteAdresse(blocs.front().Dernier());
  // A block of one address, such as a /32, gets its own sentence instead of an interval from an
  // address to itself.
  FLblIndication->SetCaption(premiere == derniere
                                 ? Format(LoadResString(FicheAjoutePlageIP_RS_UneAdresse_S), {premiere})
                                 : Format(LoadResString(FicheAjoutePlageIP_RS_Adresses_SS), {premiere, derniere}));
}

void TFicheAjoutePlageIP::CalculerBlocs()
{
  // Cleared first, so that blocks of a previous interval do not stay when the new ends give none.
  FListeMasques->clear();
  const TypeAdresseIP debut = fiche_ajoute_plage_ip::Lire(FEditPlageDebut);
  const TypeAdresseIP fin = fiche_ajoute_plage_ip::Lire(FEditPlageFin);
  if (!debut.EstVide() && debut.GenreIP() == fin.GenreIP())
    for (const TypeAdresseIP& bloc : TypeAdresseIP::ConvertirInterval(debut, fin))
      FListeMasques->addItem(QString::fromStdString(bloc.Premier().EnChaine()));
  // With no block, the method stops before enabling OK, which RadioConfigClick has just disabled
  // when the page was switched.
  if (FListeMasques->count() == 0) return;
  FListeMasques->show();
  FLblPlagesAutorisees->show();
  FBtnOk->setEnabled(true);
  // The end field opens here, once a start has given at least one block.
  FEditPlageFin->setEnabled(true);
  FEditPlageFin->setToolTip(QString::fromStdString(LoadResString(FicheAjoutePlageIP_RS_HintPlageFin)));
}

// Fills both pages from an existing block. The interval page gets only its two addresses; its
// blocks are calculated when the user switches to it.
void TFicheAjoutePlageIP::SetBloc(const TypeAdresseIP& ABloc)
{
  if (ABloc.EstVide()) return;
  const TypeAdresseIP premiere = ABloc.Premier();
  std::string adresse, prefixe;
  premiere.GetAdressePrefixe(adresse, prefixe);
  FEditIPDebut->SetCaption(adresse);
  RemplirMasques(adresse, prefixe);
  FEditPlageDebut->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(premiere));
  FEditPlageFin->SetCaption(fiche_ajoute_plage_ip::TexteAdresse(ABloc.Dernier()));
}

// Returns the item width for the current kind of address. A negative FColonne2 means nothing is
// measured yet; the first call measures and later ones reuse the values, so a font changed
// afterwards has no effect on the columns.
std::int32_t TFicheAjoutePlageIP::LargeurItemMasque(TCanvas& ACanvas)
{
  if (FColonne2 < 0)
  {
    FColonne2 = 5 + ACanvas.TextWidth("/32   ");
    FColonne3 = FColonne2 + ACanvas.TextWidth("255.255.255.255   ");
    std::int32_t libelle = 0;
    for (const auto& r : {FicheAjoutePlageIP_RS_CetteAdresse, FicheAjoutePlageIP_RS_ClasseA,
                          FicheAjoutePlageIP_RS_ClasseB, FicheAjoutePlageIP_RS_ClasseC})
      libelle = std::max(libelle, ACanvas.TextWidth(LoadResString(r)));
    FLargeurIPv4 = FColonne3 + libelle;
    FLargeurIPv6 = 5 + ACanvas.TextWidth("/128");
  }
  return FComboMasque->Tag() == 128 ? FLargeurIPv6 : FLargeurIPv4;
}

void TFicheAjoutePlageIP::DessinerItemMasque(TCanvas& ACanvas, std::int32_t AIndex, const TRect& ARect, bool AFerme)
{
  if (AIndex < 0 || AIndex >= FComboMasque->count()) return;
  const std::vector<std::string> parties = fiche_ajoute_plage_ip::Parties(FComboMasque->itemText(AIndex).toStdString());
  // Centres the text using the height of one digit, so that all columns share a line.
  const std::int32_t y = ARect.Top + (ARect.Height() - ACanvas.TextHeight("0")) / 2;
  if (AFerme)
  {
    // The "/" stands beside the box: the length alone.
    ACanvas.Brush().Style = bsClear;
    // Drops the slash: "/24" is shown as "24". The clear brush keeps the text from painting over
    // the box.
    ACanvas.TextOut(ARect.Left + 2, y, parties.front().substr(1));
    return;
  }
  ACanvas.FillRect(ARect);
  // Called for its side effect: the column positions used next must have been measured, and the
  // returned width is not needed.
  LargeurItemMasque(ACanvas);
  const std::int32_t colonnes[] = {5, FColonne2, FColonne3};
  // The bound of 3 protects the array of columns if an item ever has more parts; an IPv6 item
  // draws only the first.
  for (std::size_t i = 0; i < parties.size() && i < 3; ++i) ACanvas.TextOut(ARect.Left + colonnes[i], y, parties[i]);
}

// Runs the whole dialog. ABlocs is replaced only after OK; on false it keeps the caller's values.
// APreselection may be null.
bool TFicheAjoutePlageIP::Saisir(QObject* AOwner, const TypeAdresseIP* APreselection,
                                 std::vector<TypeAdresseIP>& ABlocs)
{
  // The form has an owner and a unique_ptr. The pointer destroys it on return, and Qt then removes
  // it from its owner's children, so it is not deleted twice.
  auto fiche = std::make_unique<TFicheAjoutePlageIP>(AOwner);
  if (APreselection) fiche->SetBloc(*APreselection);
  // Runs after the preselection and before ShowModal, which does not return until the form closes.
  if (fiche_ajoute_plage_ip::ObservateurAjoutePlageIP()) fiche_ajoute_plage_ip::ObservateurAjoutePlageIP()(fiche.get());
  if (fiche->ShowModal() != mrOk) return false;
  // Has to be read while the form still exists, as the blocks live in its controls.
  ABlocs = fiche->GetBlocs();
  return true;
}
