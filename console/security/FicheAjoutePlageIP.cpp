#include "console/security/FicheAjoutePlageIP.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <charconv>
#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TFicheAjoutePlageIP)

namespace fiche_ajoute_plage_ip
{
std::function<void(TFicheAjoutePlageIP*)>& Observateur()
{
  static std::function<void(TFicheAjoutePlageIP*)> observateur;
  return observateur;
}

std::string Texte(const TKVEdit* AEdit)
{
  const std::string brut = AEdit->text().toStdString();
  return std::string(TrimBlancs(brut));
}

// An address without a block part; an empty value when the text is not one.
TypeAdresseIP AdresseSeule(const std::string& ATexte)
{
  if (ATexte.find('/') != std::string::npos || !TypeAdresseIP::EstValide(ATexte)) return {};
  return TypeAdresseIP(ATexte);
}
}  // namespace fiche_ajoute_plage_ip

TFicheAjoutePlageIP::TFicheAjoutePlageIP(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheAjoutePlageIP_RS_Titre), 1)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(380, 230);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(6);
  auto* grille = new QGridLayout();
  grille->setHorizontalSpacing(8);
  principal->addLayout(grille);

  FRadioBloc = new TKVRadioButton(this);
  FRadioBloc->SetName("RadioBloc");
  FLabelAdresse = new TKVLabel(this);
  FEditAdresse = new TKVEdit(this);
  FEditAdresse->setObjectName("EditAdresse");
  FLabelMasque = new TKVLabel(this);
  FEditMasque = new TKVEdit(this);
  FEditMasque->setObjectName("EditMasque");
  FRadioIntervalle = new TKVRadioButton(this);
  FRadioIntervalle->SetName("RadioIntervalle");
  FLabelDebut = new TKVLabel(this);
  FEditDebut = new TKVEdit(this);
  FEditDebut->setObjectName("EditDebut");
  FLabelFin = new TKVLabel(this);
  FEditFin = new TKVEdit(this);
  FEditFin->setObjectName("EditFin");
  grille->addWidget(FRadioBloc, 0, 0, 1, 2);
  grille->addWidget(FLabelAdresse, 1, 0);
  grille->addWidget(FEditAdresse, 1, 1);
  grille->addWidget(FLabelMasque, 2, 0);
  grille->addWidget(FEditMasque, 2, 1);
  grille->addWidget(FRadioIntervalle, 3, 0, 1, 2);
  grille->addWidget(FLabelDebut, 4, 0);
  grille->addWidget(FEditDebut, 4, 1);
  grille->addWidget(FLabelFin, 5, 0);
  grille->addWidget(FEditFin, 5, 1);

  FPanelBoutons = new TKVSkinPanel(this);
  auto* boutons = new QHBoxLayout(FPanelBoutons);
  boutons->setContentsMargins(0, 6, 0, 0);
  boutons->addStretch(1);
  FBtnOK = new TKVButton(FPanelBoutons);
  FBtnAnnuler = new TKVButton(FPanelBoutons);
  boutons->addWidget(FBtnOK);
  boutons->addWidget(FBtnAnnuler);
  principal->addWidget(FPanelBoutons);
  FBtnOK->setDefault(true);

  FRadioBloc->SetCaption(LoadResString(FicheAjoutePlageIP_RS_ParBloc));
  FRadioIntervalle->SetCaption(LoadResString(FicheAjoutePlageIP_RS_ParIntervalle));
  FLabelAdresse->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Adresse));
  FLabelMasque->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Masque));
  FLabelDebut->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Debut));
  FLabelFin->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Fin));
  FBtnOK->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Valider));
  FBtnAnnuler->SetCaption(LoadResString(FicheAjoutePlageIP_RS_Annuler));

  for (TKVRadioButton* r : {FRadioBloc, FRadioIntervalle}) r->setMinimumHeight(24);
  FRadioBloc->SetCheckedSansClic(true);
  FRadioBloc->SetOnClick([this](TObject*) { MettreAJourModes(); });
  FRadioIntervalle->SetOnClick([this](TObject*) { MettreAJourModes(); });
  connect(FBtnOK, &QPushButton::clicked, this, [this] {
    if (Valider()) SetModalResult(mrOk);
  });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  MettreAJourModes();
}

void TFicheAjoutePlageIP::SetObservateurOuverture(std::function<void(TFicheAjoutePlageIP*)> AObservateur)
{
  fiche_ajoute_plage_ip::Observateur() = std::move(AObservateur);
}

void TFicheAjoutePlageIP::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  (FRadioBloc->Checked() ? FEditAdresse : FEditDebut)->setFocus();
}

void TFicheAjoutePlageIP::MettreAJourModes()
{
  const bool bloc = FRadioBloc->Checked();
  for (QWidget* w : {static_cast<QWidget*>(FLabelAdresse), static_cast<QWidget*>(FEditAdresse),
                     static_cast<QWidget*>(FLabelMasque), static_cast<QWidget*>(FEditMasque)})
    w->setEnabled(bloc);
  for (QWidget* w : {static_cast<QWidget*>(FLabelDebut), static_cast<QWidget*>(FEditDebut),
                     static_cast<QWidget*>(FLabelFin), static_cast<QWidget*>(FEditFin)})
    w->setEnabled(!bloc);
}

void TFicheAjoutePlageIP::Prerenseigner(const TypeAdresseIP& ABloc)
{
  std::string adresse, prefixe;
  ABloc.GetAdressePrefixe(adresse, prefixe);
  FEditAdresse->setText(QString::fromStdString(adresse));
  // The mask length without its "/".
  FEditMasque->setText(QString::fromStdString(prefixe.empty() ? prefixe : prefixe.substr(1)));
  FRadioBloc->SetCheckedSansClic(true);
  FRadioIntervalle->SetCheckedSansClic(false);
  MettreAJourModes();
}

bool TFicheAjoutePlageIP::Valider()
{
  FBlocs.clear();
  if (FRadioBloc->Checked())
  {
    const TypeAdresseIP adresse = fiche_ajoute_plage_ip::AdresseSeule(fiche_ajoute_plage_ip::Texte(FEditAdresse));
    if (adresse.EstVide())
    {
      SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_AdresseInvalide));
      return false;
    }
    const std::int32_t bits = adresse.NombreBits();
    const std::string masque = fiche_ajoute_plage_ip::Texte(FEditMasque);
    std::int32_t longueur = bits;
    if (!masque.empty())
    {
      const auto [fin, erreur] = std::from_chars(masque.data(), masque.data() + masque.size(), longueur);
      if (erreur != std::errc() || fin != masque.data() + masque.size() || longueur < 0 || longueur > bits)
      {
        SignalerErreurSimpleSansTitre(Format(LoadResString(FicheAjoutePlageIP_RS_MasqueInvalide_D), {bits}));
        return false;
      }
    }
    TypeAdresseIP bloc = adresse;
    bloc.Prefixe = bits - longueur;
    FBlocs.push_back(bloc.Premier());
    return true;
  }
  const TypeAdresseIP debut = fiche_ajoute_plage_ip::AdresseSeule(fiche_ajoute_plage_ip::Texte(FEditDebut));
  const TypeAdresseIP fin = fiche_ajoute_plage_ip::AdresseSeule(fiche_ajoute_plage_ip::Texte(FEditFin));
  if (debut.EstVide() || fin.EstVide())
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_AdresseInvalide));
    return false;
  }
  if (debut.GenreIP() != fin.GenreIP())
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheAjoutePlageIP_RS_FamillesDifferentes));
    return false;
  }
  // Each block comes holding its last address: kept as its first one.
  for (const TypeAdresseIP& bloc : TypeAdresseIP::ConvertirInterval(debut, fin)) FBlocs.push_back(bloc.Premier());
  return true;
}

bool TFicheAjoutePlageIP::Saisir(QObject* AOwner, const TypeAdresseIP* APreselection, std::vector<TypeAdresseIP>& ABlocs)
{
  auto fiche = std::make_unique<TFicheAjoutePlageIP>(AOwner);
  if (APreselection) fiche->Prerenseigner(*APreselection);
  if (fiche_ajoute_plage_ip::Observateur()) fiche_ajoute_plage_ip::Observateur()(fiche.get());
  if (fiche->ShowModal() != mrOk) return false;
  ABlocs = fiche->Blocs();
  return true;
}
