/*
 * Edits a list of authentication delegations in a modal form, from reading it out of the storage
 * to writing it back. Row i of FListe stands for FDelegations[i], and Selection() is the link
 * between the two, so both must change together. Field edits go straight to the selected
 * delegation object, and Afficher() rereads that object to fill the detail panel. Storing the list
 * and calling Supprimer() on removed delegations wait for Valider(). Answers from the file-update
 * manager come in through a small subscriber object, which passes them to SurNotification() to
 * record a failure and queue a refresh.
 */
#include "console/security/FicheDelegationsAuthentification.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMetaObject>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "console/security/MetadataDelegation.h"
#include "console/security/ParametresDelegationSaml.h"
#include "console/security/ParametresDelegationWsFed.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/core/Format.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Certificat.h"

KV_CLASSE_IMPL(TFicheDelegationsAuthentification)

// The form's own subscription to the manager: the answers reach it after the delegation's
// (subscribed first), so that what it shows is already read.
class TAbonneNotificationsFiche : public TObjetInterfacable, public virtual INotifMiseAJourFichier
{
  KV_CLASSE(TAbonneNotificationsFiche, TObjetInterfacable)
  KV_INTERFACES(INotifMiseAJourFichier)
  using TRappel = std::function<void(const TGUID&, const std::string*)>;
  explicit TAbonneNotificationsFiche(TRappel ARappel) : TObjetInterfacable(true), FRappel(std::move(ARappel)) {}
  // The callback captures the form, so the form's destructor empties it. After that an answer does
  // nothing, even if another reference keeps this object alive longer than the form.
  void Detacher() { FRappel = nullptr; }
  void SurReponse(const TGUID& AIdentifiant, bool) override
  {
    // A null message stands for success; the boolean of the answer is not passed on.
    if (FRappel) FRappel(AIdentifiant, nullptr);
  }
  void SurErreur(const TGUID& AIdentifiant, const std::string& AMessage) override
  {
    // The pointer is only good for the length of the call, so the receiver must copy the text if
    // it keeps it, as SurNotification() does.
    if (FRappel) FRappel(AIdentifiant, &AMessage);
  }

private:
  TRappel FRappel;
};
KV_CLASSE_IMPL(TAbonneNotificationsFiche)

namespace
{
std::function<void(TFicheDelegationsAuthentification*)>& ObservateurDelegations()
{
  // Created on first use and returned by reference, so that the setter can assign through it. An
  // empty function means that no observer is set.
  static std::function<void(TFicheDelegationsAuthentification*)> observateur;
  return observateur;
}

QString Q(const std::string& ATexte) { return QString::fromStdString(ATexte); }
// Spaces at both ends are dropped, so a field holding only blanks counts as empty for the callers.
std::string Texte(const QLineEdit* AEdit) { return AEdit->text().trimmed().toStdString(); }

TKVLabel* Libelle(QWidget* AParent, const std::string& ATexte)
{
  auto* l = new TKVLabel(AParent);
  l->SetCaption(ATexte);
  return l;
}

TKVButton* Bouton(QWidget* AParent, const TResourceString& ACaption, const char* ANom)
{
  auto* b = new TKVButton(AParent);
  b->SetCaption(LoadResString(ACaption));
  b->SetName(ANom);
  return b;
}

QTreeWidget* Tableau(QWidget* AParent, const TResourceString& AColonne1, const TResourceString& AColonne2)
{
  auto* t = new QTreeWidget(AParent);
  t->setRootIsDecorated(false);
  t->setHeaderLabels({Q(LoadResString(AColonne1)), Q(LoadResString(AColonne2))});
  t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return t;
}

std::string NomGenre(TypeDelegationAuthentification AGenre)
{
  // The text goes in brackets after the name in the list. A kind not named here gives an empty
  // text rather than an error.
  switch (AGenre)
  {
    case daSAML: return "SAML";
    case daWsFed: return "WS-Fédération";
    case daCAS: return "CAS";
    case daEduConnect: return "EduConnect";
    default: return {};
  }
}

// What a metadata-reading delegation answers, whatever its protocol.
struct TMetadataLue
{
  std::string Url, UrlLogin;
  TypeClaims Claims;
  TypeCertificats Certificats;
  TypeStatutContactServeur Statut = scs_Inconnu;
  // Stays false for a delegation that offers neither of the two metadata interfaces. The form then
  // disables the address field and its button, and shows no state text.
  bool AvecMetadata = false;
};

// Goes by the interface the object supports, not by its protocol value. The result is a copy:
// after a change to the delegation, call this again to see the new values.
TMetadataLue Metadata(IParametresDelegationAuthentification* ADelegation)
{
  TMetadataLue m;
  if (auto saml = Supports<IParametresDelegationAuthentificationSaml>(ADelegation))
  {
    // The values fill the fields by position, in the order the structure declares them. Url and
    // UrlLogin are both strings, so swapping them would still compile.
    m = {saml->GetURLMetadataServeur(), saml->GetUrlLogin(), saml->GetClaims(), saml->GetCertificatsSignature(),
         saml->GetStatutMetadata(), true};
  }
  else if (auto wsfed = Supports<IParametresDelegationAuthentificationWsFed>(ADelegation))
  {
    const TypeParamAuthWsFed p = wsfed->GetParamAuthWsFed();
    m = {p.URLMetadataServeur, p.UrlLogin, p.Claims, wsfed->GetCertificatsSignature(), wsfed->GetStatutMetadata(), true};
  }
  return m;
}

std::string DateExpiration(TDateTime ADate)
{
  // 25569 is the day number of 1 January 1970 in this day count, and 86400 the seconds in a day.
  // For example 25570.5 gives 1.5 days, so 129600 seconds, shown in UTC as 02/01/1970.
  const auto secondes = static_cast<qint64>((ADate.Valeur - 25569.0) * 86400.0);
  return QDateTime::fromSecsSinceEpoch(secondes, Qt::UTC).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}
}  // namespace

// The order matters: the widgets are created first, then connected, and the list is filled last,
// because filling it runs Afficher(), which writes to every widget of the detail panel.
TFicheDelegationsAuthentification::TFicheDelegationsAuthentification(QObject* AOwner,
                                                                     TStockageDelegationsAuthentification* AStockage,
                                                                     IGestionnaireMiseAjourFichiers* AGestionnaire)
    : TKVSkinForm(AOwner, LoadResString(FicheDelegationsAuthentification_RS_Titre), 1),
      FStockage(AStockage),
      FGestionnaire(AGestionnaire)
{
  SetName("FicheDelegationsAuthentification");
  resize(ScaleToDPI(760), ScaleToDPI(520));
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  auto* haut = new QHBoxLayout;
  principal->addLayout(haut, 1);

  // The list and its buttons.
  auto* gauche = new QVBoxLayout;
  FListe = new QListWidget(this);
  FListe->setObjectName(QStringLiteral("ListeDelegations"));
  gauche->addWidget(FListe, 1);
  FBtnAjouterSaml = Bouton(this, FicheDelegationsAuthentification_RS_AjouterSaml, "BtnAjouterSaml");
  FBtnAjouterWsFed = Bouton(this, FicheDelegationsAuthentification_RS_AjouterWsFed, "BtnAjouterWsFed");
  FBtnSupprimer = Bouton(this, FicheDelegationsAuthentification_RS_Supprimer, "BtnSupprimer");
  for (TKVButton* b : {FBtnAjouterSaml, FBtnAjouterWsFed, FBtnSupprimer}) gauche->addWidget(b);
  haut->addLayout(gauche, 1);

  // The selected delegation.
  FDetail = new QWidget(this);
  auto* detail = new QGridLayout(FDetail);
  detail->setContentsMargins(0, 0, 0, 0);
  FEditNom = new TKVEdit(FDetail);
  FCBActive = new TKVCheckBox(FDetail);
  FCBActive->SetCaption(LoadResString(FicheDelegationsAuthentification_RS_Active));
  FEditAdresse = new TKVEdit(FDetail);
  FBtnActualiser = Bouton(FDetail, FicheDelegationsAuthentification_RS_Actualiser, "BtnActualiser");
  FLabelStatut = Libelle(FDetail, {});
  FLabelStatut->setWordWrap(true);
  FLabelConnexion = Libelle(FDetail, {});
  FLabelConnexion->setWordWrap(true);
  FAttributs = Tableau(FDetail, FicheDelegationsAuthentification_RS_Description, FicheDelegationsAuthentification_RS_Uri);
  FCertificats = Tableau(FDetail, FicheDelegationsAuthentification_RS_Sujet, FicheDelegationsAuthentification_RS_Expiration);
  // The increment sits on the last widget placed in each row. Row 0 thus takes the name's label,
  // field and check box, row 1 the address with its button, and from row 2 on each widget spans
  // the three columns.
  int ligne = 0;
  detail->addWidget(Libelle(FDetail, LoadResString(FicheDelegationsAuthentification_RS_Nom)), ligne, 0);
  detail->addWidget(FEditNom, ligne, 1);
  detail->addWidget(FCBActive, ligne++, 2);
  detail->addWidget(Libelle(FDetail, LoadResString(FicheDelegationsAuthentification_RS_AdresseMetadata)), ligne, 0);
  detail->addWidget(FEditAdresse, ligne, 1);
  detail->addWidget(FBtnActualiser, ligne++, 2);
  detail->addWidget(FLabelStatut, ligne++, 0, 1, 3);
  detail->addWidget(Libelle(FDetail, LoadResString(FicheDelegationsAuthentification_RS_AdresseConnexion)), ligne++, 0, 1, 3);
  detail->addWidget(FLabelConnexion, ligne++, 0, 1, 3);
  detail->addWidget(Libelle(FDetail, LoadResString(FicheDelegationsAuthentification_RS_Attributs)), ligne++, 0, 1, 3);
  detail->addWidget(FAttributs, ligne++, 0, 1, 3);
  detail->addWidget(Libelle(FDetail, LoadResString(FicheDelegationsAuthentification_RS_Certificats)), ligne++, 0, 1, 3);
  detail->addWidget(FCertificats, ligne++, 0, 1, 3);
  detail->setColumnStretch(1, 1);
  haut->addWidget(FDetail, 2);

  auto* bas = new QHBoxLayout;
  bas->addStretch(1);
  FBtnValider = Bouton(this, FicheDelegationsAuthentification_RS_Valider, "BtnValider");
  FBtnAnnuler = Bouton(this, FicheDelegationsAuthentification_RS_Annuler, "BtnAnnuler");
  bas->addWidget(FBtnValider);
  bas->addWidget(FBtnAnnuler);
  principal->addLayout(bas);

  connect(FListe, &QListWidget::currentRowChanged, this, [this](int) { Afficher(); });
  connect(FBtnAjouterSaml, &QPushButton::clicked, this, [this] { Ajouter(daSAML); });
  connect(FBtnAjouterWsFed, &QPushButton::clicked, this, [this] { Ajouter(daWsFed); });
  connect(FBtnSupprimer, &QPushButton::clicked, this, [this] { Supprimer(); });
  connect(FEditNom, &QLineEdit::editingFinished, this, [this] {
    // An empty name is not taken: the delegation keeps its former one. The current item is
    // relabelled in place, which avoids rebuilding the list and its selection for a single text.
    if (IParametresDelegationAuthentification* d = Selection(); d && !Texte(FEditNom).empty())
    {
      d->SetNom(Texte(FEditNom));
      if (QListWidgetItem* i = FListe->currentItem()) i->setText(Q(d->GetNom() + " (" + NomGenre(d->GetProtocole()) + ")"));
    }
  });
  FCBActive->SetOnClick([this](TObject*) {
    if (IParametresDelegationAuthentification* d = Selection()) d->SetActif(FCBActive->Checked());
  });
  connect(FBtnActualiser, &QPushButton::clicked, this, [this] { AppliquerAdresse(); });
  connect(FBtnValider, &QPushButton::clicked, this, [this] { Valider(); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  // Without a manager there is no subscription, and Afficher() keeps the refresh button disabled.
  if (FGestionnaire)
  {
    FAbonne = NouveauRef<TAbonneNotificationsFiche>(
        [this](const TGUID& AIdentifiant, const std::string* AErreur) { SurNotification(AIdentifiant, AErreur); });
    FGestionnaire->Abonner(FAbonne.get());
  }
  FDelegations = FStockage->Lire();
  RemplirListe();
}

TFicheDelegationsAuthentification::~TFicheDelegationsAuthentification()
{
  if (FAbonne)
  {
    // Detached first, so that nothing can call back into a form being destroyed, whatever still
    // holds the subscriber.
    FAbonne->Detacher();
    if (FGestionnaire) FGestionnaire->Desabonner(FAbonne.get());
  }
}

void TFicheDelegationsAuthentification::SetObservateurOuverture(
    std::function<void(TFicheDelegationsAuthentification*)> AObservateur)
{
  ObservateurDelegations() = std::move(AObservateur);
}

bool TFicheDelegationsAuthentification::Editer(QObject* AOwner, TStockageDelegationsAuthentification* AStockage,
                                               IGestionnaireMiseAjourFichiers* AGestionnaire)
{
  // The unique pointer frees the form on return, without waiting for AOwner to be destroyed.
  std::unique_ptr<TFicheDelegationsAuthentification> fiche(
      new TFicheDelegationsAuthentification(AOwner, AStockage, AGestionnaire));
  // Runs on a fully built and filled form, before ShowModal() blocks.
  if (ObservateurDelegations()) ObservateurDelegations()(fiche.get());
  return fiche->ShowModal() == mrOk;
}

IParametresDelegationAuthentification* TFicheDelegationsAuthentification::Selection() const
{
  // The row is -1 when nothing is selected. The upper bound covers moments when the list still has
  // more rows than FDelegations, as in Supprimer() before the refill. The pointer returned is
  // borrowed from FDelegations.
  const int i = FListe->currentRow();
  return i >= 0 && i < static_cast<int>(FDelegations.size()) ? FDelegations[static_cast<std::size_t>(i)].get() : nullptr;
}

void TFicheDelegationsAuthentification::RemplirListe()
{
  // Read before clear(), which loses the current row.
  const int courant = FListe->currentRow();
  FListe->clear();
  for (const auto& d : FDelegations) FListe->addItem(Q(d->GetNom() + " (" + NomGenre(d->GetProtocole()) + ")"));
  // Keeps the selection near where it was: with three delegations and row 2 removed, two remain
  // and the row becomes 1. On the first fill, -1 becomes 0. The empty case must be skipped, since
  // the upper bound would be -1, below the lower one, which std::clamp does not allow.
  if (!FDelegations.empty()) FListe->setCurrentRow(std::clamp(courant, 0, static_cast<int>(FDelegations.size()) - 1));
  // Needed for an empty list, where no row gets selected, to blank and disable the detail panel.
  Afficher();
}

void TFicheDelegationsAuthentification::Ajouter(TypeDelegationAuthentification AGenre)
{
  TRef<IParametresDelegationAuthentification> d = TFabriqueDelegationAuthentification::InstancierParametres(
      AGenre, TKVFactoryGUID::NouveauGUID(), AGenre == daSAML ? "SAML" : "", TGUID());
  // The factory may give nothing for a kind; the list is then left as it was.
  if (!d) return;
  FDelegations.push_back(d);
  RemplirListe();
  // RemplirListe() restores the former row, so the new delegation, which is last, has to be
  // selected explicitly.
  FListe->setCurrentRow(static_cast<int>(FDelegations.size()) - 1);
  FEditAdresse->setFocus();
}

void TFicheDelegationsAuthentification::Supprimer()
{
  const int i = FListe->currentRow();
  if (i < 0 || i >= static_cast<int>(FDelegations.size())) return;
  // The reference is kept before the erase so that the object lives until Valider() calls its
  // Supprimer().
  FSupprimees.push_back(FDelegations[static_cast<std::size_t>(i)]);
  FDelegations.erase(FDelegations.begin() + i);
  RemplirListe();
}

std::string TFicheDelegationsAuthentification::TexteStatut() const
{
  IParametresDelegationAuthentification* d = Selection();
  if (!d) return {};
  const TMetadataLue m = Metadata(d);
  if (!m.AvecMetadata) return {};
  // A recorded download failure takes precedence over the delegation's own status, and its message
  // is shown instead.
  if (auto e = FEchecs.find(d->GetId().ToString()); e != FEchecs.end())
    return Format(LoadResString(FicheDelegationsAuthentification_RS_Echec_S), {e->second});
  switch (m.Statut)
  {
    case scs_EnCours: return LoadResString(FicheDelegationsAuthentification_RS_StatutEnCours);
    case scs_Contacte: return LoadResString(FicheDelegationsAuthentification_RS_StatutContacte);
    case scs_Erreur: return LoadResString(FicheDelegationsAuthentification_RS_StatutErreur);
    default: return LoadResString(FicheDelegationsAuthentification_RS_StatutInconnu);
  }
}

void TFicheDelegationsAuthentification::Afficher()
{
  IParametresDelegationAuthentification* d = Selection();
  FDetail->setEnabled(d != nullptr);
  FBtnSupprimer->setEnabled(d != nullptr);
  FAttributs->clear();
  FCertificats->clear();
  // With no selection the default values serve: blank texts, empty tables and no metadata, so the
  // code below needs no separate branch.
  const TMetadataLue m = d ? Metadata(d) : TMetadataLue{};
  FEditNom->setText(Q(d ? d->GetNom() : std::string()));
  // Set without firing the click handler, which would write the displayed value back to the
  // delegation.
  FCBActive->SetCheckedSansClic(d && d->GetActif());
  FEditAdresse->setText(Q(m.Url));
  FEditAdresse->setEnabled(m.AvecMetadata);
  FBtnActualiser->setEnabled(m.AvecMetadata && FGestionnaire);
  FLabelStatut->SetCaption(TexteStatut());
  FLabelConnexion->SetCaption(m.UrlLogin);
  // The table takes ownership of its items, and the clear() above deletes those of the previous
  // display.
  for (const TypeClaim& c : m.Claims) FAttributs->addTopLevelItem(new QTreeWidgetItem({Q(c.Description), Q(c.Uri)}));
  for (const auto& c : m.Certificats)
    FCertificats->addTopLevelItem(
        new QTreeWidgetItem({Q(c->NomSujet(CERT_NOM_SIMPLE)), Q(DateExpiration(c->DateFinValidite()))}));
}

void TFicheDelegationsAuthentification::AppliquerAdresse()
{
  IParametresDelegationAuthentification* d = Selection();
  if (!d) return;
  const std::string url = Texte(FEditAdresse);
  // Forgets the previous failure, which would otherwise go on hiding the status in TexteStatut().
  FEchecs.erase(d->GetId().ToString());
  bool changee = false;
  if (auto saml = Supports<IParametresDelegationAuthentificationSaml>(d))
  {
    // Compared before the setter runs, since afterwards the two addresses would be equal.
    changee = saml->GetURLMetadataServeur() != url;
    saml->SetURLMetadataServeur(url);
  }
  else if (auto wsfed = Supports<IParametresDelegationAuthentificationWsFed>(d))
  {
    // The whole parameter set is read, altered and written back, so that the other values are
    // preserved.
    TypeParamAuthWsFed p = wsfed->GetParamAuthWsFed();
    changee = p.URLMetadataServeur != url;
    p.URLMetadataServeur = url;
    wsfed->SetParamAuthWsFed(p);
  }
  else
    return;
  // The same address again: fetched again all the same.
  if (!changee && !url.empty() && FGestionnaire) FGestionnaire->Actualiser(d->GetId());
  Afficher();
}

void TFicheDelegationsAuthentification::SurNotification(const TGUID& AIdentifiant, const std::string* AErreur)
{
  // Recorded whichever delegation is selected, so the failure is still there when the user moves
  // to that one later. A success erases it.
  if (AErreur)
    FEchecs[AIdentifiant.ToString()] = *AErreur;
  else
    FEchecs.erase(AIdentifiant.ToString());
  // After the other subscribers: the delegation reads its copy on the same answer.
  QMetaObject::invokeMethod(
      this,
      [this, AIdentifiant] {
        // The selection may have changed by the time this queued call runs, so it is looked up
        // again. The identifier is captured by value because the caller's reference may be gone by
        // then. Qt drops the call if the form is destroyed first.
        if (IParametresDelegationAuthentification* d = Selection(); d && d->GetId() == AIdentifiant) Afficher();
      },
      Qt::QueuedConnection);
}

void TFicheDelegationsAuthentification::Valider()
{
  // An address typed and not yet applied counts.
  if (IParametresDelegationAuthentification* d = Selection(); d && Metadata(d).AvecMetadata && Texte(FEditAdresse) != Metadata(d).Url)
    AppliquerAdresse();
  // Removed delegations have already left FDelegations, so the stored list omits them; their own
  // Supprimer() comes only after the write.
  FStockage->Ecrire(FDelegations);
  for (const auto& d : FSupprimees) d->Supprimer();
  FSupprimees.clear();
  SetModalResult(mrOk);
}
