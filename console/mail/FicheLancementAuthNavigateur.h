// The browser authorisation dialog: while the user authenticates with the mail provider
// in a web browser, it offers the authorisation address (open it here, scan its QR code
// or copy it for another device) and polls an HTTP endpoint (the gateway's "/pull", or
// the token endpoint of the device grant) until the answer is no longer pending; then it
// closes with OK and its creator reads the last answer. Closing it stops the poll in
// progress and answers Cancel.
//
// Main thread only. A poll runs on a worker and is heard later on the loop, which keeps
// serving the window's events meanwhile: a tick while a poll is in progress does nothing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "console/mail/I_HorlogeInterrogation.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/Flux.h"
#include "framework/core/ResourceStrings.h"

class QImage;
class TClientHttp;
class TCustomTraceur;
class TImage;
class TKVButton;
class TKVCustomPanelTitre;
class TKVCustomSkinPanel;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVGaugeInfinie;
class TKVHTMLViewer;
class TKVLabel;
class TRequeteHttp;

KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_Titre, "Demande d'autorisation")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_Navigateur, "Faire la demande depuis mon navigateur")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_Annuler, "Annuler ma demande")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_DepuisCePoste, "Authentification depuis ce poste")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_DepuisAutrePeripherique, "Authentification depuis un autre appareil")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_QRCode, "... en flashant le code ci-dessous ...")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_Adresse, "... en recopiant l'adresse ci-dessous ...")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_Patience, "En attente de l'authentification")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_CopierUrl, "Copier dans le presse-papier")
KV_RESOURCESTRING(FicheLancementAuthNavigateur_RS_PasDeNavigateurParDefaut,
                  "Impossible de lancer votre navigateur par défaut")

// One HTTP request at a time on a worker thread, its end heard later on the main loop, which
// goes on serving meanwhile. Interrompre, or the runner's destruction, interrupts the request
// in progress (its worker is awaited there, which the interruption makes short); the
// completion of a destroyed runner never runs. Main thread only.
class TRequeteHttpPuis
{
public:
  // AFin(ARequete, AErreur): AErreur the request's failure (EAbort once interrupted), null
  // when it was answered; ARequete lives until AFin returns.
  using TFin = std::function<void(TRequeteHttp& ARequete, const std::exception_ptr& AErreur)>;

  TRequeteHttpPuis();
  ~TRequeteHttpPuis();
  TRequeteHttpPuis(const TRequeteHttpPuis&) = delete;
  TRequeteHttpPuis& operator=(const TRequeteHttpPuis&) = delete;

  // Sends ARequete (no wait object of its own) with ACorps and AEntete and returns at once;
  // AFin runs once, later, on the main loop. Without a main loop the request runs here and
  // AFin before the return. Raises while a request is in progress.
  void Lancer(std::unique_ptr<TRequeteHttp> ARequete, TBytes ACorps, std::string AEntete, TFin AFin);
  bool EnCours() const { return static_cast<bool>(FEtat); }
  void Interrompre();

private:
  struct TEtat;
  std::shared_ptr<TEtat> FEtat;
};

// The QR code of ATexte (UTF-8, announced as such when it is not ASCII) at level M with a quiet zone of 2 modules, one pixel per
// module, black on white. Raises Exception when the text does not fit a QR code.
QImage CreerQRCode(const std::string& ATexte);

class TFicheLancementAuthNavigateur : public TKVSkinForm
{
  KV_CLASSE(TFicheLancementAuthNavigateur, TKVSkinForm)
  // AClient (borrowed) outlives the dialog; ATraceur may be nil.
  TFicheLancementAuthNavigateur(QObject* AOwnerForm, std::string ACode, std::string AAdresse, TClientHttp* AClient,
                                std::string ACheminInterrogation, bool AHttps,
                                std::string AEnteteSupplementaire, TBytes ACorpsInterrogation,
                                std::int32_t AIntervalle, TCustomTraceur* ATraceur, std::string AExplications);
  ~TFicheLancementAuthNavigateur() override;

  // Replaces the timer that paces the polls (before showing; tests give their own).
  void DefinirHorloge(IHorlogeInterrogation* AHorloge);
  std::int32_t Intervalle() const { return FIntervalle; }

  // The last poll's answer.
  const std::string& CodeStatut() const { return FCodeStatut; }
  const std::string& TexteStatut() const { return FTexteStatut; }
  const std::string& TypeContenu() const { return FTypeContenu; }
  const TBytes& Reponse() const { return FReponse; }
  // A poll sent and not yet heard.
  bool InterrogationEnCours() const { return FInterrogation.EnCours(); }

  // ==== Controls ====
  TKVHTMLViewer* HtlmViewerExplications() const { return FHtlmViewerExplications; }
  TKVButton* BtnNavigateur() const { return FBtnNavigateur; }
  TKVLabel* LabelErreur() const { return FLabelErreur; }
  TImage* ImgFlashCode() const { return FImgFlashCode; }
  TKVEdit* EdUrl() const { return FEdUrl; }
  TKVFlatBoutonImage* BtnCopierUrl() const { return FBtnCopierUrl; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TKVCustomSkinPanel* PanelAnnuler() const { return FPanelAnnuler; }
  // The QR code as drawn: one pixel per module.
  const QImage& QRCode() const;

  // ==== Handlers ====
  void btnNavigateurClick();
  void btnCopierUrlClick();
  void btnCopierCodeClick();
  void tmPullTimer();

protected:
  void AvantAffichage() override;

private:
  void KVSkinFormCreate();
  void KVSkinFormShow();
  void KVSkinFormClose();
  void AjusterHauteur();
  void Interroger();
  void TraiterReponse(TRequeteHttp& ARequete, const std::exception_ptr& AErreur);

  std::string FCode;
  std::string FAdresse;
  TClientHttp* FClient;
  std::string FCheminInterrogation;
  bool FHttps;
  std::string FEnteteSupplementaire;
  TBytes FCorpsInterrogation;
  std::int32_t FIntervalle;
  TCustomTraceur* FTraceur;
  std::string FExplications;

  std::string FCodeStatut, FTexteStatut, FTypeContenu;
  TBytes FReponse;
  TRequeteHttpPuis FInterrogation;
  TRef<IHorlogeInterrogation> FHorloge;
  struct TQR;
  std::unique_ptr<TQR> FQR;

  TKVHTMLViewer* FHtlmViewerExplications = nullptr;
  TKVCustomSkinPanel* FPanelDemandes = nullptr;
  TKVCustomPanelTitre* FLabelDepuisCePoste = nullptr;
  TKVCustomSkinPanel* FPanelBoutonNavigateur = nullptr;
  TKVButton* FBtnNavigateur = nullptr;
  TKVLabel* FLabelErreur = nullptr;
  TKVCustomPanelTitre* FLabelDepuisAutrePeripherique = nullptr;
  TKVLabel* FLabelQRCode = nullptr;
  TKVCustomSkinPanel* FPanelFlashCode = nullptr;
  TImage* FImgFlashCode = nullptr;
  TKVLabel* FLabelAdresse = nullptr;
  TKVCustomSkinPanel* FPanelUrl = nullptr;
  TKVEdit* FEdUrl = nullptr;
  TKVFlatBoutonImage* FBtnCopierUrl = nullptr;
  TKVCustomSkinPanel* FPanelAnnuler = nullptr;
  TKVLabel* FLabelPatience = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  TKVGaugeInfinie* FKVGauge = nullptr;
};
