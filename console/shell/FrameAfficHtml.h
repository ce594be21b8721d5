// A frame that shows an error: an explanation line, the error message and an HTML
// block; its class operation wraps it in a resizable dialog with the one button "Fermer".
#pragma once

#include <string>

#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(FrameAfficHtml_RS_Erreur, "Erreur :")

class TKVHTMLViewer;
class TKVLabel;
class TKVSkinData;

class TFrameAfficHtml : public TKVSkinFrame
{
  KV_CLASSE(TFrameAfficHtml, TKVSkinFrame)
  explicit TFrameAfficHtml(QWidget* AParent = nullptr, TKVSkinData* ASkinData = nullptr);
  ~TFrameAfficHtml() override;

  void SetExplication(const std::string& ATexte);
  // "Erreur :", a blank and the message.
  void SetMessageErreur(const std::string& AMessage);
  void SetHtml(const std::string& AHtml);

  // Modal, owned by the foreground form; freed afterwards.
  static void AfficherErreur(const std::string& ACaption, const std::string& AExplication,
                             const std::string& AMessageErreur, const std::string& AHtml);

  TKVLabel* ExplicationErreurComp() const { return FExplication; }
  TKVLabel* MessageErreurComp() const { return FMessage; }
  TKVHTMLViewer* HTMLViewer() const { return FViewer; }

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void Disposer();

  TKVLabel* FExplication;
  TKVLabel* FMessage;
  TKVHTMLViewer* FViewer;
};
