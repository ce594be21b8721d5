/*
 * Runs a modal dialog that waits for an authorisation given in a browser, here or on another
 * device. The constructor builds the controls, draws the address as a QR code and starts a clock;
 * each tick sends one HTTP request through TRequeteHttpPuis, unless the previous one is still in
 * progress. The request runs on a worker thread, and its end is posted back to the main loop,
 * where TraiterReponse stores the answer and decides whether to go on waiting or close with OK.
 * Closing the window interrupts the request and stops the clock. The clock and the posted
 * completions call back into the dialog, so both are cut off before it is gone.
 */
#include "console/mail/FicheLancementAuthNavigateur.h"

#include <qrencode.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>

#include "console/html/KVHTMLViewer.h"
#include "console/mail/IntfPasserelleNavigateur.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/JournalException.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/ClientHttp.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TFicheLancementAuthNavigateur)

namespace
{
// Counted in modules and added on both sides: a code 21 modules wide gives an image of 25 pixels.
constexpr std::int32_t MARGE_QR = 2;
// Side of the control on screen, whatever the size of the code: the image has one pixel per module
// and is stretched to this square.
constexpr std::int32_t COTE_IMAGE_QR = 84;
constexpr std::uint32_t GLYPHE_COPIER = 0xE946;
// The token endpoint's answer while the user has not yet authorised the device.
constexpr std::string_view ATTENTE_AUTORISATION = "\"authorization_pending\"";

// The dialog's own pace: a Qt timer on the main thread.
class THorlogeQt : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeQt, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  THorlogeQt() { FTimer.setSingleShot(false); }
  void Demarrer(std::int32_t AIntervalleMs, std::function<void()> ATic) override
  {
    // Drops the previous tick first; otherwise a second start would leave both callbacks connected
    // and each timeout would run the two of them.
    FTimer.disconnect();
    QObject::connect(&FTimer, &QTimer::timeout, std::move(ATic));
    // A negative interval becomes 0, with which a Qt timer fires each time the event loop has no
    // other event left to handle.
    FTimer.start(std::max(0, AIntervalleMs));
  }
  void Arreter() override { FTimer.stop(); }

private:
  QTimer FTimer;
};

KV_CLASSE_IMPL(THorlogeQt)

bool EstAscii(const std::string& ATexte)
{
  // The cast matters where char is signed: byte 0xC3 would read as -61 there and pass for ASCII.
  return std::all_of(ATexte.begin(), ATexte.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}
}  // namespace

// All that one request needs, kept together so that it can outlive the call to Lancer. The worker
// writes Erreur and drives Requete; the main thread reads them only after joining the worker, so
// no lock is needed.
struct TRequeteHttpPuis::TEtat
{
  std::unique_ptr<TRequeteHttp> Requete;
  TBytes Corps;
  std::string Entete;
  TFin Fin;
  std::exception_ptr Erreur;
  // Must be joined before the state is destroyed: destroying a std::thread that is still joinable
  // ends the process.
  std::thread Travail;

  // Lets nothing escape, since an exception leaving a thread's function would end the process. The
  // failure is kept in Erreur, which stays null on success.
  void Executer()
  {
    try
    {
      Requete->Executer(Corps, Entete, false);
    }
    catch (...)
    {
      Erreur = std::current_exception();  // handed to the completion
    }
  }
};

TRequeteHttpPuis::TRequeteHttpPuis() = default;

// Interrupts before joining, so that the wait does not last as long as the request. Once the
// worker is joined, FEtat holds the last strong reference; a completion already posted then finds
// its weak pointer expired and returns without touching the runner.
TRequeteHttpPuis::~TRequeteHttpPuis()
{
  if (!FEtat) return;
  FEtat->Requete->Interrompre();
  FEtat->Travail.join();
}

// Only asks for the end and does not wait for it: FEtat stays set, and EnCours true, until the
// completion has come through the loop.
void TRequeteHttpPuis::Interrompre()
{
  if (FEtat) FEtat->Requete->Interrompre();
}

// FEtat marks the request in progress: set before the worker starts, cleared on the main loop just
// before AFin is called. The request, body and header move into the state, so the caller need not
// keep them.
void TRequeteHttpPuis::Lancer(std::unique_ptr<TRequeteHttp> ARequete, TBytes ACorps, std::string AEntete, TFin AFin)
{
  if (FEtat) throw Exception("Une requête HTTP est déjà en cours.");
  auto etat = std::make_shared<TEtat>();
  etat->Requete = std::move(ARequete);
  etat->Corps = std::move(ACorps);
  etat->Entete = std::move(AEntete);
  etat->Fin = std::move(AFin);
  IBoucleEvenements* boucle = BouclePrincipale();
  // With no loop to post to, everything happens within the call. FEtat is never set, so EnCours
  // stays false, and an exception from AFin goes straight to the caller.
  if (!boucle)
  {
    etat->Executer();
    etat->Fin(*etat->Requete, etat->Erreur);
    return;
  }
  FEtat = etat;
  // The worker borrows the state, which its owner keeps until it has joined the worker.
  etat->Travail = std::thread([e = etat.get(), faible = std::weak_ptr<TEtat>(etat), boucle, this] {
    e->Executer();
    boucle->Poster([faible, this] {
      // Expired: the runner went, and its completion with it.
      const std::shared_ptr<TEtat> fini = faible.lock();
      // Tested before any use of the runner. The destructor runs on this same thread, so the
      // runner cannot go between this test and the lines that use it.
      if (!fini) return;
      // The worker has already posted this call and has at most its return left, so the wait is
      // short.
      fini->Travail.join();
      FEtat.reset();  // free for the next request, which the completion may send
      // The completion may destroy the runner: the local pointer keeps the state alive until the
      // end, and nothing after the call uses the runner. An exception is logged here rather than
      // thrown through the event loop.
      try
      {
        fini->Fin(*fini->Requete, fini->Erreur);
      }
      catch (...)
      {
        JournaliserExceptionCourante("TRequeteHttpPuis");
      }
    });
  });
}

QImage CreerQRCode(const std::string& ATexte)
{
  // An input of no segment gives the QR code of the empty text (libqrencode refuses empty
  // data); a text that is not ASCII says it is UTF-8, so that readers do not guess.
  QRcode* qr = nullptr;
  // Version 0 lets the library choose the smallest code that holds the text at level M.
  if (QRinput* entree = QRinput_new2(0, QR_ECLEVEL_M))
  {
    bool pret = true;
    // Appended before the data, because the announcement applies to the segments that follow it.
    if (!EstAscii(ATexte)) pret = QRinput_appendECIheader(entree, 26) == 0;
    if (pret && !ATexte.empty())
      pret = QRinput_append(entree, QR_MODE_8, static_cast<int>(ATexte.size()),
                            reinterpret_cast<const unsigned char*>(ATexte.data())) == 0;
    if (pret) qr = QRcode_encodeInput(entree);
    // Encoding does not take ownership of the input, so it is freed here whether or not a code
    // came out.
    QRinput_free(entree);
  }
  // Each failed step above leaves the pointer null and ends here, before any image is made.
  if (!qr) throw Exception("Le texte ne tient pas dans un code QR (" + std::to_string(ATexte.size()) + " octets).");
  const int cote = qr->width + 2 * MARGE_QR;
  QImage image(cote, cote, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The library stores one byte per module, row by row, and bit 0 alone tells dark from light; the
  // other bits must be masked off. In a code 21 wide, the module at x 3, y 2 is byte 45 and
  // becomes pixel (5, 4) once the margin is added.
  for (int y = 0; y < qr->width; ++y)
    for (int x = 0; x < qr->width; ++x)
      if (qr->data[y * qr->width + x] & 1) image.setPixel(x + MARGE_QR, y + MARGE_QR, qRgb(0, 0, 0));
  QRcode_free(qr);
  return image;
}

// Keeps QImage out of the header, which only declares it; the constructor and destructor of the
// dialog are therefore defined here, where this type is complete.
struct TFicheLancementAuthNavigateur::TQR
{
  QImage Image;
};

// Creates the controls from top to bottom, since that order decides their place, then connects the
// handlers. KVSkinFormCreate comes last: it fills in the controls and starts the clock, so
// everything it touches must exist by then.
TFicheLancementAuthNavigateur::TFicheLancementAuthNavigateur(QObject* AOwnerForm, std::string ACode,
                                                             std::string AAdresse, TClientHttp* AClient,
                                                             std::string ACheminInterrogation,
                                                             bool AHttps, std::string AEnteteSupplementaire,
                                                             TBytes ACorpsInterrogation, std::int32_t AIntervalle,
                                                             TCustomTraceur* ATraceur, std::string AExplications)
    : TKVSkinForm(AOwnerForm, LoadResString(FicheLancementAuthNavigateur_RS_Titre), 1),
      FCode(std::move(ACode)),
      FAdresse(std::move(AAdresse)),
      FClient(AClient),
      FCheminInterrogation(std::move(ACheminInterrogation)),
      FHttps(AHttps),
      FEnteteSupplementaire(std::move(AEnteteSupplementaire)),
      FCorpsInterrogation(std::move(ACorpsInterrogation)),
      FIntervalle(AIntervalle),
      FTraceur(ATraceur),
      FExplications(std::move(AExplications)),
      FQR(std::make_unique<TQR>())
{
  SetPosition(poMainFormCenter);
  resize(491, 393);

  // Controls aligned on one edge keep the order of their positions: each new one starts
  // below those already placed.
  std::int32_t rang = 0;
  // To be called before SetAlign(alTop), which works from the position. The first control goes to
  // y 100001, the next to 100002; one counter serves all parents, as only the order among siblings
  // matters.
  auto enDernier = [&rang](QWidget* AControle) { AControle->move(0, 100000 + ++rang); };
  auto panneau = [&enDernier](QWidget* AParent, const char* ANom, std::int32_t AHauteur) {
    auto* p = new TKVSkinPanel(AParent);
    p->setObjectName(ANom);
    p->SetCaption("");
    p->resize(491, AHauteur);
    enDernier(p);
    p->SetAlign(alTop);
    return p;
  };
  auto titre = [&enDernier](QWidget* AParent, const char* ANom) {
    auto* t = new TKVPanelTitre(AParent);
    t->setObjectName(ANom);
    t->resize(491, 24);
    enDernier(t);
    t->SetAlign(alTop);
    t->SetAlignWithMargins(true);
    t->SetMargins(TMargins{8, 4, 8, 2});
    return t;
  };
  auto libelle = [&enDernier](QWidget* AParent, const char* ANom) {
    auto* l = new TKVLabel(AParent);
    l->setObjectName(ANom);
    enDernier(l);
    l->SetAlign(alTop);
    l->SetAlignWithMargins(true);
    l->SetMargins(TMargins{16, 4, 8, 2});
    return l;
  };

  FHtlmViewerExplications = new TKVHTMLViewer(this);
  FHtlmViewerExplications->setObjectName("HtlmViewerExplications");
  FHtlmViewerExplications->SetRemoveScroll(true);
  FHtlmViewerExplications->SetParentColor(true);
  FHtlmViewerExplications->resize(491, 40);
  enDernier(FHtlmViewerExplications);
  FHtlmViewerExplications->SetAlign(alTop);
  FHtlmViewerExplications->SetAlignWithMargins(true);
  FHtlmViewerExplications->SetMargins(TMargins{8, 8, 8, 4});

  // A provisional height: AjusterHauteur replaces it with the sum of the visible rows before the
  // dialog shows.
  FPanelDemandes = panneau(this, "PanelDemandes", 300);
  FLabelDepuisCePoste = titre(FPanelDemandes, "LabelDepuisCePoste");
  FPanelBoutonNavigateur = panneau(FPanelDemandes, "PanelBoutonNavigateur", 36);
  FBtnNavigateur = new TKVButton(FPanelBoutonNavigateur);
  FBtnNavigateur->setObjectName("btnNavigateur");
  FBtnNavigateur->SetAlignWithMargins(true);
  FBtnNavigateur->SetMargins(TMargins{16, 4, 8, 4});
  FBtnNavigateur->SetAlign(alLeft);
  FLabelErreur = libelle(FPanelDemandes, "LabelErreur");
  FLabelDepuisAutrePeripherique = titre(FPanelDemandes, "LabelDepuisAutrePeripherique");
  FLabelQRCode = libelle(FPanelDemandes, "LabelQRCode");
  // 84 + 8 = 92 pixels: the image sits at y 4, which leaves 4 above and 4 below.
  FPanelFlashCode = panneau(FPanelDemandes, "PanelFlashCode", COTE_IMAGE_QR + 8);
  FImgFlashCode = new TImage(FPanelFlashCode);
  FImgFlashCode->setObjectName("imgFlashCode");
  FImgFlashCode->SetBounds(16, 4, COTE_IMAGE_QR, COTE_IMAGE_QR);
  FImgFlashCode->SetStretch(true);
  FLabelAdresse = libelle(FPanelDemandes, "LabelAdresse");
  FPanelUrl = panneau(FPanelDemandes, "PanelUrl", 30);
  FBtnCopierUrl = new TKVFlatBoutonImage(FPanelUrl);
  FBtnCopierUrl->setObjectName("btnCopierUrl");
  FBtnCopierUrl->resize(24, 24);
  FBtnCopierUrl->SetAlignWithMargins(true);
  FBtnCopierUrl->SetMargins(TMargins{4, 3, 8, 3});
  FBtnCopierUrl->SetAlign(alRight);
  FEdUrl = new TKVEdit(FPanelUrl);
  FEdUrl->setObjectName("edUrl");
  FEdUrl->SetReadOnly(true);
  FEdUrl->SetAlignWithMargins(true);
  FEdUrl->SetMargins(TMargins{16, 3, 0, 3});
  FEdUrl->SetAlign(alClient);

  FPanelAnnuler = panneau(this, "PanelAnnuler", 64);
  FPanelAnnuler->SetAlignWithMargins(true);
  FPanelAnnuler->SetMargins(TMargins{8, 8, 8, 8});
  FKVGauge = new TKVGaugeInfinie(FPanelAnnuler);
  FKVGauge->setObjectName("KVGauge");
  FKVGauge->resize(491, 14);
  FKVGauge->SetAlign(alBottom);
  FKVGauge->SetStartAuto(true);
  FLabelPatience = new TKVLabel(FPanelAnnuler);
  FLabelPatience->setObjectName("LabelPatience");
  FLabelPatience->SetAlignWithMargins(true);
  FLabelPatience->SetMargins(TMargins{8, 8, 8, 4});
  FLabelPatience->SetAlign(alLeft);
  FBtnAnnuler = new TKVButton(FPanelAnnuler);
  FBtnAnnuler->setObjectName("btnAnnuler");
  FBtnAnnuler->SetAlignWithMargins(true);
  FBtnAnnuler->SetMargins(TMargins{8, 6, 0, 6});
  FBtnAnnuler->SetAlign(alRight);

  connect(FBtnNavigateur, &QPushButton::clicked, this, [this] { btnNavigateurClick(); });
  // The poll and the clock are stopped before the result is set, so that no late answer competes
  // with Cancel.
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] {
    KVSkinFormClose();
    SetModalResult(mrCancel);
  });
  FBtnCopierUrl->SetOnClick([this](TObject*) { btnCopierUrlClick(); });
  // Closing the window by other means goes through the same stop as the Cancel button.
  SetOnClose([this](TCloseAction&) { KVSkinFormClose(); });
  KVSkinFormCreate();
}

// The tick captures the dialog, and a clock given through DefinirHorloge may be held elsewhere and
// live on, so it must be stopped here. A poll in progress is then interrupted and joined as
// FInterrogation is destroyed, before the answer fields declared ahead of it.
TFicheLancementAuthNavigateur::~TFicheLancementAuthNavigateur()
{
  if (FHorloge) FHorloge->Arreter();
}

void TFicheLancementAuthNavigateur::KVSkinFormCreate()
{
  FBtnNavigateur->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_Navigateur));
  FBtnAnnuler->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_Annuler));
  FLabelDepuisCePoste->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_DepuisCePoste));
  FLabelDepuisAutrePeripherique->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_DepuisAutrePeripherique));
  FLabelQRCode->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_QRCode));
  FLabelAdresse->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_Adresse));
  FLabelPatience->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_Patience));

  FHtlmViewerExplications->SetHTML(FExplications);

  FBtnCopierUrl->SetPicto(GLYPHE_COPIER, clNone);
  FBtnCopierUrl->SetHint(LoadResString(FicheLancementAuthNavigateur_RS_CopierUrl));

  QPalette palette = FLabelErreur->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  FLabelErreur->setPalette(palette);
  FLabelErreur->SetCaption(LoadResString(FicheLancementAuthNavigateur_RS_PasDeNavigateurParDefaut));
  // Hidden until the browser fails to open; AjusterHauteur leaves it out of the height meanwhile.
  FLabelErreur->hide();
  FEdUrl->setText(QString::fromStdString(FAdresse));
  // Shows the start of a long address rather than its end.
  FEdUrl->setCursorPosition(0);

  // An address too long for a QR code raises here, and so makes the dialog's construction fail.
  FQR->Image = CreerQRCode(FAdresse);
  TKVPngImage image(FQR->Image);
  FImgFlashCode->DefinirGraphic(&image);

  FHorloge = NouveauRef<THorlogeQt>();
  FHorloge->Demarrer(FIntervalle, [this] { tmPullTimer(); });
}

// The former clock is stopped before it is replaced, otherwise both would send polls. With null,
// nothing paces the dialog any more and polls come only from direct calls to tmPullTimer.
void TFicheLancementAuthNavigateur::DefinirHorloge(IHorlogeInterrogation* AHorloge)
{
  if (FHorloge) FHorloge->Arreter();
  FHorloge = TRef<IHorlogeInterrogation>(AHorloge);
  if (FHorloge) FHorloge->Demarrer(FIntervalle, [this] { tmPullTimer(); });
}

const QImage& TFicheLancementAuthNavigateur::QRCode() const { return FQR->Image; }

void TFicheLancementAuthNavigateur::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  KVSkinFormShow();
}

void TFicheLancementAuthNavigateur::KVSkinFormShow() { AjusterHauteur(); }

// Works from the inside out: the explanations, then the panel of requests, then the window around
// them. To be called again whenever a row appears or disappears, as btnNavigateurClick does.
void TFicheLancementAuthNavigateur::AjusterHauteur()
{
  // The explanations at the height of their laid-out text.
  const std::int32_t largeur = std::max(100, ClientWidth() - 16);
  TRect r{0, 0, largeur, 0};
  const QMargins cadre = FHtlmViewerExplications->contentsMargins();
  const TRect document =
      FHtlmViewerExplications->CalcDocumentRect(r, largeur - cadre.left() - cadre.right());
  FHtlmViewerExplications->resize(largeur, std::max<std::int32_t>(0, document.Bottom - document.Top) +
                                               cadre.top() + cadre.bottom());
  // The requests' panel holds its visible rows.
  std::int32_t hauteur = 0;
  for (QWidget* w : {static_cast<QWidget*>(FLabelDepuisCePoste), static_cast<QWidget*>(FPanelBoutonNavigateur),
                     static_cast<QWidget*>(FLabelErreur), static_cast<QWidget*>(FLabelDepuisAutrePeripherique),
                     static_cast<QWidget*>(FLabelQRCode), static_cast<QWidget*>(FPanelFlashCode),
                     static_cast<QWidget*>(FLabelAdresse), static_cast<QWidget*>(FPanelUrl)})
  {
    // Asks whether the row would show once the dialog does. Plain isVisible would be false for
    // every row here, as the first call comes before the window is displayed.
    if (!w->isVisibleTo(this)) continue;
    // A widget added to this list must also derive from TKVControle, as the result of the cast is
    // used directly.
    const TMargins m = dynamic_cast<TKVControle*>(w)->Margins();
    // Margins count only where the alignment applies them: a title takes 24 + 4 + 2 = 30, the QR
    // code panel just its 92.
    hauteur += w->height() + (dynamic_cast<TKVControle*>(w)->AlignWithMargins() ? m.Top + m.Bottom : 0);
  }
  FPanelDemandes->resize(FPanelDemandes->width(), hauteur + 4);
  // The bottom of the cancel panel, with its margins, is the bottom of the client area.
  const TMargins marges = FPanelAnnuler->Margins();
  const TMargins margesHtml = FHtlmViewerExplications->Margins();
  SetClientHeight(margesHtml.Top + FHtlmViewerExplications->height() + margesHtml.Bottom + FPanelDemandes->height() +
                  marges.Top + FPanelAnnuler->height() + marges.Bottom);
}

// A tick that falls during a poll is dropped, not queued, so a slow server is never asked twice at
// once; Lancer would raise in that case.
void TFicheLancementAuthNavigateur::tmPullTimer()
{
  if (FInterrogation.EnCours()) return;
  Interroger();
}

// Each poll gets a new request object and its own copy of the same body and headers, since Lancer
// takes them by value. A failure to start is reported, and the clock is left running.
void TFicheLancementAuthNavigateur::Interroger()
{
  try
  {
    // The dialog owns the poll: its completion never outlives the dialog.
    FInterrogation.Lancer(std::make_unique<TRequeteHttp>(FClient, nullptr, "POST", FCheminInterrogation, FHttps, true,
                                                         "HTTP/1.1"),
                          FCorpsInterrogation, FEnteteSupplementaire,
                          [this](TRequeteHttp& R, const std::exception_ptr& E) { TraiterReponse(R, E); });
  }
  catch (const std::exception& e)
  {
    GererExceptionApplication(this, Exception(e.what()), "TFicheLancementAuthNavigateur.tmPullTimer");
  }
}

// Runs on the main loop once per poll. On failure it returns before the decision below, without
// stopping the clock, so a later tick can poll again.
void TFicheLancementAuthNavigateur::TraiterReponse(TRequeteHttp& ARequete, const std::exception_ptr& AErreur)
{
  try
  {
    // Rethrown here so that the handlers below can sort an interruption, which stays silent, from
    // real failures, which are reported.
    if (AErreur) std::rethrow_exception(AErreur);
    FCodeStatut = ARequete.ValeurEnTete(ENTETE_CODE_STATUT);
    FTexteStatut = ARequete.ValeurEnTete(ENTETE_TEXTE_STATUT);
    FTypeContenu = ARequete.ValeurEnTete(ENTETE_TYPE_CONTENU);
    FReponse = ARequete.Reponse();
  }
  catch (const EAbort&)
  {
    return;  // closed during the poll: the window answers Cancel
  }
  catch (const Exception& E)
  {
    GererExceptionApplication(this, E, "TFicheLancementAuthNavigateur.tmPullTimer");
    return;
  }
  catch (const std::exception& e)
  {
    GererExceptionApplication(this, Exception(e.what()), "TFicheLancementAuthNavigateur.tmPullTimer");
    return;
  }

  const std::string_view corps(reinterpret_cast<const char*>(FReponse.data()), FReponse.size());
  if (FTraceur)
  {
    TCustomTraceur::TracerChaine(FTraceur, "[TFicheLancementAuthNavigateur.tmPullTimer]");
    TCustomTraceur::TracerChaine(FTraceur, FCodeStatut + ", " + FTypeContenu);
    // The body may carry tokens once the authorisation is given, so its secret values are masked
    // before it reaches the trace.
    TCustomTraceur::TracerChaine(FTraceur, MasquerValeursSecretes(corps));
  }
  // Either sign alone means still waiting: status 428, or the pending marker in the body under
  // whatever status. A 400 with the marker keeps polling; a 200 without it ends the wait, and so
  // does a 403. OK therefore means only that a final answer came, and the creator must read
  // CodeStatut to know which.
  if (FCodeStatut != "428" && corps.find(ATTENTE_AUTORISATION) == std::string_view::npos)
  {
    // Stopped first, so that no further poll overwrites the answer the creator is about to read.
    if (FHorloge) FHorloge->Arreter();
    SetModalResult(mrOk);
  }
}

// An address refused by the link check and an opener that fails end the same way: the error label
// appears and polling goes on, as the user can still scan or copy the address.
void TFicheLancementAuthNavigateur::btnNavigateurClick()
{
  // The address goes to the desktop's opener, whose failure we need to tell, once the rule
  // of clicked links lets it through.
  bool ouverte = false;
  try
  {
    ouverte = OuvrirAvecShell(VerifierLienCliquable(FAdresse), "open");
  }
  catch (const std::exception&)
  {
    ouverte = false;  // told on the window itself, which stays open for the other ways
  }
  if (ouverte) return;
  FLabelErreur->show();
  // The label just shown adds a row, so the panel and the window must grow to make room for it.
  AjusterHauteur();
}

void TFicheLancementAuthNavigateur::btnCopierUrlClick()
{
  QApplication::clipboard()->setText(QString::fromStdString(FAdresse));
}

void TFicheLancementAuthNavigateur::btnCopierCodeClick()
{
  QApplication::clipboard()->setText(QString::fromStdString(FCode));
}

// Does nothing to the poll when none is in progress. An interrupted one still reaches
// TraiterReponse later if the dialog is alive then, as an EAbort that it ignores.
void TFicheLancementAuthNavigateur::KVSkinFormClose()
{
  FInterrogation.Interrompre();
  if (FHorloge) FHorloge->Arreter();
}
