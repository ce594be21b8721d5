/*
 * Builds the three certificate dialogs in code and runs them modally through the free functions at
 * the end. The import dialog reads a file, recognises its format by content, adds what it finds to
 * the store it was given, and stays open with a message when that fails. The view dialog turns a
 * certificate into label and value lines once, at construction. The choice dialog lists a store's
 * certificates as read when it opens and can open the view dialog on the current line. Its list
 * rows and its vector share their indexes, which is how a row leads back to a certificate.
 */
#include "console/widgets/DialoguesCertificats.h"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/CertificatPfx.h"
#include "framework/transport/Type_LoginChiffre.h"

namespace
{
QString Q(const std::string& ATexte) { return QString::fromStdString(ATexte); }
QString Q(const TResourceString& ARessource) { return QString::fromStdString(LoadResString(ARessource)); }

// Takes the date as a count of days in UTC, where 25569 is 1 January 1970, and shows it in local
// time. 25569.5 gives 43200 seconds, noon UTC on that day. Fractions of a second are cut off.
std::string DateLocale(TDateTime ADate)
{
  const auto secondes = static_cast<qint64>((ADate.Valeur - 25569.0) * 86400.0);
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(secondes).toLocalTime(), QLocale::ShortFormat).toStdString();
}

std::string Roles(ICertificat* ACertificat)
{
  const std::uint32_t r = ACertificat->UsagesEtendus();
  // A mask of 0 means that the certificate is not restricted, so it is shown as valid for every
  // role rather than for none.
  if (r == 0) return LoadResString(DialoguesCertificats_RS_TousRoles);
  std::string t;
  if (r & USAGE_AUTH_SERVEUR) t = LoadResString(DialoguesCertificats_RS_RoleServeur);
  // The line break is added only after a first role. Bits other than these two add no text.
  if (r & USAGE_AUTH_CLIENT) t += (t.empty() ? "" : "\n") + LoadResString(DialoguesCertificats_RS_RoleClient);
  return t;
}

// Recognises a PFX by decoding its outer structure, which needs no password; a wrong password
// therefore shows up later, in the import itself.
bool EstPfx(const TBytes& AOctets)
{
  // d2i_PKCS12 advances the pointer it is given, so it works on a local copy.
  const unsigned char* p = AOctets.data();
  PKCS12* pfx = d2i_PKCS12(nullptr, &p, static_cast<long>(AOctets.size()));
  if (!pfx) return false;
  PKCS12_free(pfx);
  return true;
}
}  // namespace

std::string NomEmetteurCertificat(ICertificat* ACertificat)
{
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself, and it has to be released with
  // OPENSSL_free. The issuer name belongs to the certificate and is not freed here.
  const int n = i2d_X509_NAME(X509_get_issuer_name(ACertificat->Contexte(false)), &der);
  // A failed encoding gives an empty name, not an exception.
  if (n <= 0) return {};
  std::string r = NomCertificatEnTexte(CERT_ENCODAGE_X509, std::span(der, static_cast<std::size_t>(n)), CERT_NOM_SIMPLE);
  OPENSSL_free(der);
  return r;
}

// ---------------------------------------------------------------------------
// TDialogueImportCertificats

TDialogueImportCertificats::TDialogueImportCertificats(QWidget* AParent, const std::string& ATitre, IMagasinCertificats* AMagasin,
                                                       bool AOrdinateur)
    : QDialog(AParent), FMagasin(AMagasin), FOrdinateur(AOrdinateur)
{
  setWindowTitle(Q(ATitre));
  auto* formulaire = new QFormLayout;
  // The store's handle is treated as a path and only its last component is shown, so a handle
  // ending in "/Racine" would appear as "Racine".
  const std::string nomMagasin = QFileInfo(Q(AMagasin->HandleMagasin())).fileName().toStdString();
  formulaire->addRow(Q(DialoguesCertificats_RS_Destination),
                     new QLabel(Q(Format(LoadResString(AOrdinateur ? DialoguesCertificats_RS_Ordinateur : DialoguesCertificats_RS_Utilisateur),
                                         {nomMagasin}))));
  FFichier = new QLineEdit;
  auto* parcourir = new QPushButton(Q(DialoguesCertificats_RS_Parcourir));
  auto* ligneFichier = new QHBoxLayout;
  ligneFichier->addWidget(FFichier, 1);
  ligneFichier->addWidget(parcourir);
  formulaire->addRow(Q(DialoguesCertificats_RS_Fichier), ligneFichier);
  FMotDePasse = new QLineEdit;
  FMotDePasse->setEchoMode(QLineEdit::Password);
  formulaire->addRow(Q(DialoguesCertificats_RS_MotDePasse), FMotDePasse);
  FErreur = new QLabel;
  FErreur->setWordWrap(true);
  FErreur->setStyleSheet("color: #DC001E");
  auto* boutons = new QDialogButtonBox;
  FImporter = boutons->addButton(Q(DialoguesCertificats_RS_Importer), QDialogButtonBox::AcceptRole);
  boutons->addButton(Q(DialoguesCertificats_RS_Annuler), QDialogButtonBox::RejectRole);
  // Installing the layout on the dialog makes it the parent of the widgets created above without
  // one; the member pointers do not own them and must not be deleted.
  auto* mise = new QVBoxLayout(this);
  mise->addLayout(formulaire);
  mise->addWidget(FErreur);
  mise->addWidget(boutons);
  resize(520, sizeHint().height());

  connect(parcourir, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, windowTitle(), FFichier->text(), Q(DialoguesCertificats_RS_FiltreFichiers));
    // A cancelled file dialog returns an empty string; the path already typed is then kept.
    if (!f.isEmpty()) FFichier->setText(f);
  });
  // The accept button runs the import instead of closing the dialog; Importer calls accept itself
  // once it has succeeded.
  connect(boutons, &QDialogButtonBox::accepted, this, [this] { Importer(); });
  connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TDialogueImportCertificats::Importer()
{
  // Removes the message of the previous attempt, so that an error shown afterwards belongs to this
  // one.
  FErreur->clear();
  try
  {
    QFile f(FFichier->text());
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(DialoguesCertificats_RS_FichierIlisible_S, {FFichier->text().toStdString()});
    const QByteArray brut = f.readAll();
    const TBytes octets(brut.begin(), brut.end());
    std::vector<TRef<ICertificat>> certificats;
    // The content decides, not the file extension: first a PFX, then the PEM marker, and anything
    // else is handed over as raw certificate bytes. The password is used only in the first case.
    if (EstPfx(octets))
    {
      TypeMotDePasseChiffre mdp = TypeMotDePasseChiffre::Create(FMotDePasse->text().toStdString());
      // The private keys follow the store: the machine's key set for a computer store, the user's
      // otherwise.
      certificats = ImporterPfx(octets, mdp, FOrdinateur ? STOCKAGE_CLES_MACHINE : STOCKAGE_CLES_UTILISATEUR, false)->Certificats();
    }
    else if (brut.contains("-----BEGIN CERTIFICATE-----"))
    {
      // At most one certificate is taken from a PEM file. A null result leaves the list empty and
      // leads to the "no certificate" message below.
      if (TRef<ICertificat> c = CreerCertificatDepuisPem(std::string_view(brut.constData(), brut.size()))) certificats.push_back(c);
    }
    else
      certificats.push_back(CertificatDepuisOctets(octets));
    if (certificats.empty()) throw Exception(DialoguesCertificats_RS_AucunCertificat);
    for (auto& c : certificats) FMagasin->Ajouter(c.get(), {});
    // Reached only when every addition has gone through, so after a failed attempt the count does
    // not include certificates from it.
    FNombreImportes = certificats.size();
    accept();
  }
  catch (const Exception& e)
  {
    // The user corrects the file or the password and tries again.
    FErreur->setText(Q(e.Message()));
  }
  // Runs after success and after a reported error alike, so the user types the password again for
  // each attempt.
  FMotDePasse->clear();
}

// ---------------------------------------------------------------------------
// TDialogueCertificat

TDialogueCertificat::TDialogueCertificat(ICertificat* ACertificat, QWidget* AParent) : QDialog(AParent)
{
  setWindowTitle(Q(DialoguesCertificats_RS_TitreCertificat));
  // The values are copied as text, so the dialog keeps no reference to the certificate. Lignes()
  // returns this same list, which the labels below are built from.
  FLignes = {
      {LoadResString(DialoguesCertificats_RS_DelivreA), ACertificat->NomSujet(CERT_NOM_SIMPLE)},
      {LoadResString(DialoguesCertificats_RS_DelivrePar), NomEmetteurCertificat(ACertificat)},
      {LoadResString(DialoguesCertificats_RS_ValideDu), DateLocale(ACertificat->DateDebutValidite())},
      {LoadResString(DialoguesCertificats_RS_Au), DateLocale(ACertificat->DateFinValidite())},
      {LoadResString(DialoguesCertificats_RS_Roles), Roles(ACertificat)},
      {LoadResString(DialoguesCertificats_RS_Empreinte), Sha1EnHexa(ACertificat->EmpreinteSha1())},
      {LoadResString(DialoguesCertificats_RS_ClePrivee),
       LoadResString(ACertificat->ClePriveeAccessible() ? DialoguesCertificats_RS_AvecClePrivee : DialoguesCertificats_RS_SansClePrivee)},
  };
  auto* formulaire = new QFormLayout;
  for (const auto& [libelle, valeur] : FLignes)
  {
    auto* v = new QLabel(Q(valeur));
    // Lets the user select and copy a value, such as the fingerprint, although nothing can be
    // edited.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The colon is added for display only; the labels in FLignes stay without it.
    formulaire->addRow(Q(libelle + " :"), v);
  }
  auto* boutons = new QDialogButtonBox;
  boutons->addButton(Q(DialoguesCertificats_RS_Fermer), QDialogButtonBox::RejectRole);
  connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* mise = new QVBoxLayout(this);
  mise->addLayout(formulaire);
  mise->addWidget(boutons);
}

// ---------------------------------------------------------------------------
// TDialogueChoixCertificat

TDialogueChoixCertificat::TDialogueChoixCertificat(IMagasinCertificats* AMagasin, QWidget* AParent)
    : QDialog(AParent), FCertificats(AMagasin->Certificats())
{
  setWindowTitle(Q(DialoguesCertificats_RS_TitreChoix));
  FListe = new QTreeWidget;
  FListe->setRootIsDecorated(false);
  FListe->setHeaderLabels({Q(DialoguesCertificats_RS_DelivreA), Q(DialoguesCertificats_RS_DelivrePar),
                           Q(DialoguesCertificats_RS_Expiration), Q(DialoguesCertificats_RS_NomConvivial)});
  // Row i must stay certificate i: the button below and CertificatChoisi index FCertificats by
  // row. Sorting the list or skipping a certificate here would break that link.
  for (auto& c : FCertificats)
    FListe->addTopLevelItem(new QTreeWidgetItem({Q(c->NomSujet(CERT_NOM_SIMPLE)), Q(NomEmetteurCertificat(c.get())),
                                                 Q(DateLocale(c->DateFinValidite())), Q(c->NomConvivial())}));
  // Preselects the first line so that OK has a certificate to return even if the user clicks
  // nothing.
  if (FListe->topLevelItemCount() > 0) FListe->setCurrentItem(FListe->topLevelItem(0));
  FListe->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* boutons = new QDialogButtonBox;
  FOk = boutons->addButton(Q(DialoguesCertificats_RS_Ok), QDialogButtonBox::AcceptRole);
  boutons->addButton(Q(DialoguesCertificats_RS_Annuler), QDialogButtonBox::RejectRole);
  // A button with the action role emits neither accepted nor rejected, so viewing a certificate
  // leaves the choice open.
  auto* voir = boutons->addButton(Q(DialoguesCertificats_RS_AfficherCertificat), QDialogButtonBox::ActionRole);
  // With an empty store only cancelling is left.
  FOk->setEnabled(!FCertificats.empty());
  voir->setEnabled(!FCertificats.empty());
  connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(voir, &QPushButton::clicked, this, [this] {
    // The index is -1 when no line is current, and the click then does nothing.
    const int i = FListe->indexOfTopLevelItem(FListe->currentItem());
    if (i >= 0) AfficherCertificat(FCertificats[static_cast<std::size_t>(i)].get(), this);
  });
  connect(FListe, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* mise = new QVBoxLayout(this);
  mise->addWidget(FListe);
  mise->addWidget(boutons);
  resize(640, 320);
}

TRef<ICertificat> TDialogueChoixCertificat::CertificatChoisi() const
{
  // A dialog that was cancelled, or not yet run, has the result Rejected, so the preselected line
  // is not mistaken for a choice.
  if (result() != QDialog::Accepted) return nullptr;
  const int i = FListe->indexOfTopLevelItem(FListe->currentItem());
  return i >= 0 ? FCertificats[static_cast<std::size_t>(i)] : nullptr;
}

// ---------------------------------------------------------------------------

void AssistantImportCertificats(QWidget* AProprietaire, const std::string& ATitre, IMagasinCertificats* AMagasin,
                                bool AOrdinateur)
{
  // The dialog lives on the stack and exec blocks until it closes. Errors have been shown inside
  // it, and the number imported is not passed on to the caller.
  TDialogueImportCertificats d(AProprietaire, ATitre, AMagasin, AOrdinateur);
  d.exec();
}

void AfficherCertificat(ICertificat* ACertificat, QWidget* AProprietaire)
{
  TDialogueCertificat d(ACertificat, AProprietaire);
  d.exec();
}

TRef<ICertificat> ChoisirCertificatDansMagasin(IMagasinCertificats* AMagasin, QWidget* AProprietaire)
{
  TDialogueChoixCertificat d(AMagasin, AProprietaire);
  d.exec();
  // The result of exec need not be tested, as CertificatChoisi checks it. The call has to come
  // while the dialog still exists, because the answer is read from its list.
  return d.CertificatChoisi();
}
