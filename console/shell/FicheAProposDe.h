// The about box: which application and version run, and how to reach the maker's
// support in the distribution country (company, address, telephone, fax, e-mail and
// web links; blank address lines hidden, the country's flag at the top right, none for
// France), with a link to the credits of the open-source components; links open through
// OuvrirUrl. Laid out in logical pixels at every scale, its pictures (Qt resources of the
// library, drawn at 1x and 2x) at the screen's ratio. Modal and of fixed size; the caller
// creates it, calls Initialiser, shows it modally and frees it.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/InfosKovalin.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(FicheAProposDe_RS_Caption, "À propos")
KV_RESOURCESTRING(FicheAProposDe_RS_Commentaires, "Pour toute information, veuillez contacter :")
KV_RESOURCESTRING(FicheAProposDe_RS_Telephone, "Tél :")
KV_RESOURCESTRING(FicheAProposDe_RS_Fax, "Fax :")
KV_RESOURCESTRING(FicheAProposDe_RS_Mail, "E-mail :")
KV_RESOURCESTRING(FicheAProposDe_RS_SiteWeb, "Site web :")
KV_RESOURCESTRING(FicheAProposDe_RS_Credits, "Crédits aux composants Open Source")
KV_RESOURCESTRING(FicheAProposDe_RS_Notice, "Kovalin. Tous droits réservés.")

class IInformationApplication;
class QLabel;
class TKVButton;
class TKVLabel;

// The pictures of a specialised about box.
class IAProposDe : public virtual IInterface
{
public:
  KV_INTERFACE("{843FA298-3179-494F-9A6E-6139D7D57EE8}")
  // Resource name of the header picture (JPEG).
  virtual void GetNomImageBandeau(std::string& ANom, IInformationApplication* AInformation) = 0;
  // Resource name of the product icon (PNG).
  virtual void GetNomIconeProduit(std::string& ANom, IInformationApplication* AInformation) = 0;
};

class TFicheAProposDe : public TKVSkinForm
{
  KV_CLASSE(TFicheAProposDe, TKVSkinForm)
  explicit TFicheAProposDe(QObject* AOwner = nullptr);
  ~TFicheAProposDe() override;

  static constexpr std::int32_t LargeurContenuMin = 391;
  static constexpr std::int32_t Marge = 10;
  static constexpr std::int32_t Ecart = 5;

  void Initialiser(IInformationApplication* AInformation);
  void Remplir();

  void LabelWebClick(TKVLabel* ASender);
  void LabelMailClick(TKVLabel* ASender);
  void LabelWebMLClick(TKVLabel* ASender);

  std::int32_t LargeurContenu() const { return FLargeurContenu; }
  QLabel* Image1() const { return FImage1; }
  QLabel* ImageFlagPays() const { return FImageFlagPays; }
  QLabel* ImageIconeProduit() const { return FImageIconeProduit; }
  QWidget* PanelCopyRight() const { return FPanelCopyRight; }
  QWidget* PanelPropos() const { return FPanelPropos; }
  QWidget* PanelFermer() const { return FPanelFermer; }
  TKVLabel* LabelNomApplication() const { return FLabelNomApplication; }
  TKVLabel* Copyright() const { return FCopyright; }
  TKVLabel* Commentaires() const { return FCommentaires; }
  TKVLabel* Societe() const { return FSociete; }
  TKVLabel* LabelAdresse1() const { return FLabelAdresse1; }
  TKVLabel* LabelAdresse2() const { return FLabelAdresse2; }
  // The five rows: telephone, fax, e-mail, web site, credits.
  TKVLabel* LabelLigne(std::size_t ALigne) const { return FLignes[ALigne].Libelle; }
  TKVLabel* ValeurLigne(std::size_t ALigne) const { return FLignes[ALigne].Valeur; }
  TKVLabel* LabelEMail() const { return FLignes[2].Valeur; }
  TKVLabel* LabelWeb() const { return FLignes[3].Valeur; }
  TKVLabel* LabelWebML() const { return FLignes[4].Valeur; }
  TKVButton* BtnFermer() const { return FBtnFermer; }

  // Every "http://www.", in any letter case, becomes "www.".
  static std::string RaccourcirAdresseWeb(const std::string& AAdresse);

protected:
  // The contact record of the distribution country.
  virtual TypeInfosKovalin InfosContact();
  void AvantAffichage() override;
  void DoShow() override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void KeyDown(int& AKey, Qt::KeyboardModifiers AShift) override;

private:
  struct TLigne
  {
    TKVLabel* Libelle = nullptr;
    TKVLabel* Valeur = nullptr;
  };
  void ChargerImageBandeau();
  void AfficherDrapeau();
  void AfficherNomApplication();
  void RemplirContact();
  void Disposer();
  void PanelCopyRightPostResize();
  TKVLabel* NouveauLabel(QWidget* AParent, const char* ANom);

  TRef<IInformationApplication> FInformation;
  std::int32_t FLargeurContenu = 0;
  QLabel* FImage1;
  QLabel* FImageFlagPays;
  QWidget* FPanelCopyRight;
  QLabel* FImageIconeProduit;
  TKVLabel* FLabelNomApplication;
  TKVLabel* FCopyright;
  QWidget* FPanelPropos;
  QWidget* FPanelInformationsKovalin;
  QWidget* FPanelInfosKovalin;
  TKVLabel* FCommentaires;
  TKVLabel* FSociete;
  TKVLabel* FLabelAdresse1;
  TKVLabel* FLabelAdresse2;
  TLigne FLignes[5];
  // The web address as the contact record gives it: the label shows it shortened, which
  // names no scheme, and a click opens this one.
  std::string FAdresseWeb;
  QWidget* FPanelFermer;
  TKVButton* FBtnFermer;
  std::int32_t FLargeurImageBandeau = 0;  // the picture's, scaled; 0 without one
};

// The console's about box: its header picture and product icon.
class TFicheAProposDeUlvane : public TFicheAProposDe, public virtual IAProposDe
{
  KV_CLASSE(TFicheAProposDeUlvane, TFicheAProposDe)
  KV_INTERFACES(IAProposDe)
  using TFicheAProposDe::TFicheAProposDe;
  void GetNomImageBandeau(std::string& ANom, IInformationApplication* AInformation) override;
  void GetNomIconeProduit(std::string& ANom, IInformationApplication* AInformation) override;
};
