// The support window: a dark header with its welcome text and the server's picture,
// three sections of tiles (current news, answers, personal service) and a footer of
// small buttons and links over a logo, titled "Assistance" for the window list. Every tile, button and link runs its support
// action when clicked; the actions come from the server's support source and belong to
// the form. Borderless, dragged by its header, shown modally by its caller.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/interfaces/ActionsAssistance.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IFournisseurActionsAssistance;
class IGestionSkin;
class TGraphic;
class TKVCustomFlowPanel;
class TKVCustomSkinPanel;
class TKVDrawingZone;
class TKVVantorFontImage;

KV_RESOURCESTRING(FicheCPAssistance_RS_QuestionsTitle, "EN CE MOMENT")
KV_RESOURCESTRING(FicheCPAssistance_RS_ReponsesTitle, "LES RÉPONSES À MES QUESTIONS")
KV_RESOURCESTRING(FicheCPAssistance_RS_ServicesTitle, "SERVICE PERSONNALISÉ")
KV_RESOURCESTRING(FicheCPAssistance_RS_Bienvenue, "BIENVENUE DANS LE SERVICE D'ASSISTANCE")
KV_RESOURCESTRING(FicheCPAssistance_RS_Titre, "Assistance")

// A tile or a footer button: its click runs its action (not owned) after the button's own.
class TFlatBoutonAssistance : public TKVFlatBoutonImage
{
  KV_CLASSE(TFlatBoutonAssistance, TKVFlatBoutonImage)
  TFlatBoutonAssistance(QWidget* AParent, TActionAssistance* AActionAssistance);
  TActionAssistance* ActionAssistance() const { return FActionAssistance; }
  void Click() override;

private:
  TActionAssistance* FActionAssistance;
};

// A footer link: its click runs its action (not owned); a disabled link is greyed and inert.
class TLabelLienAssistance : public TKVLabel
{
  KV_CLASSE(TLabelLienAssistance, TKVLabel)
  TLabelLienAssistance(QWidget* AParent, TActionAssistance* AActionAssistance);
  TActionAssistance* ActionAssistance() const { return FActionAssistance; }
  virtual void Click();
  // White while enabled, grey otherwise.
  void AppliquerCouleur();

protected:
  void changeEvent(QEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;

private:
  TActionAssistance* FActionAssistance;
};

class TFicheAssistance : public TKVSkinForm
{
  KV_CLASSE(TFicheAssistance, TKVSkinForm)
  // ASkin and AFournisseur may be nil; neither is kept beyond what the form reads from
  // them here, except the actions it receives.
  TFicheAssistance(QObject* AOwner, IGestionSkin* ASkin, IFournisseurActionsAssistance* AFournisseur);
  ~TFicheAssistance() override;

  TKVDrawingZone* DZHeader() const { return FDZHeader; }
  TKVCustomFlowPanel* FlowQuestions() const { return FFlowQuestions; }
  TKVCustomFlowPanel* FlowReponses() const { return FFlowReponses; }
  TKVCustomFlowPanel* FlowService() const { return FFlowService; }
  TKVCustomSkinPanel* PanelFooter() const { return FPanelFooter; }
  TKVFlatBoutonImage* BtnClose() const { return FBtnClose; }
  // The tiles of a section, in order.
  std::vector<TFlatBoutonAssistance*> Tuiles(TKVCustomFlowPanel* ASection) const;
  // The footer's buttons and links, from the right edge.
  std::vector<QWidget*> ElementsPied() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  TKVCustomFlowPanel* CreerSection(const TResourceString& ATitre, const TypeInfoChar& APicto, TColor ACouleur,
                                   TKVCustomSkinPanel*& APanelTitre, TKVLabel*& ALibelle);
  void AjouterTuile(TKVCustomFlowPanel* ASection, TActionAssistance* AAction, std::int32_t AParLigne,
                    std::int32_t AHauteur, TColor ACouleur, TColor ACouleurLibelle, TypeFlatTextLayout ADisposition,
                    TKVFlatBoutonImage::TypeFaceStyle AFace);
  void AjouterPied(TActionFooter* AAction, std::vector<QWidget*>& APlats, std::vector<QWidget*>& ALiens);
  void DZHeaderCustomDraw(TCanvas& ACanvas);
  void AjusterHauteurs();

  TGraphic* FImageEntete = nullptr;  // the image cache's
  std::vector<std::unique_ptr<TActionQuestion>> FQuestions;
  std::vector<std::unique_ptr<TActionReponse>> FReponses;
  std::vector<std::unique_ptr<TActionService>> FServices;
  std::vector<std::unique_ptr<TActionFooter>> FFooters;

  TKVDrawingZone* FDZHeader = nullptr;
  TKVCustomFlowPanel* FFlowQuestions = nullptr;
  TKVCustomFlowPanel* FFlowReponses = nullptr;
  TKVCustomFlowPanel* FFlowService = nullptr;
  TKVCustomSkinPanel* FPanelTitreQuestions = nullptr;
  TKVCustomSkinPanel* FPanelTitreReponses = nullptr;
  TKVCustomSkinPanel* FPanelTitreService = nullptr;
  TKVLabel* FLblQuestions = nullptr;
  TKVLabel* FLblReponses = nullptr;
  TKVLabel* FLblServices = nullptr;
  TKVFlatBoutonImage* FBtnClose = nullptr;
  TKVCustomSkinPanel* FPanelFooter = nullptr;
  TKVDrawingZone* FImgFooter = nullptr;
  TGraphic* FImageFooter = nullptr;  // the image cache's
};
