// The library's label: a transparent text in one of five styles (ordinary, link, main
// information, dark, warning) whose hint follows its caption and is shown only when the
// caption is cut; and the link label that opens the page on strengthening account security
// (only http, https and mailto addresses, through the desktop's opener; a failure goes to
// the application's exception handler).
#pragma once

#include <QLabel>

#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/controls/KVControle.h"
#include "framework/core/ResourceStrings.h"

class IInformationApplication;

KV_RESOURCESTRING(Glossaire_LienPolitiqueMdP_RS_ConsulterNotrePolitique,
                  "Renforcer la sécurité et éviter le piratage des comptes")

enum TypeLblStyle : std::uint8_t { lDefault, lHyperText, LMainInformation, lDark, lWarning };

class TKVCustomLabel : public QLabel, public TKVControle
{
  KV_CLASSE(TKVCustomLabel, TKVControle)
  explicit TKVCustomLabel(QWidget* AParent = nullptr);
  ~TKVCustomLabel() override;

  std::string Caption() const;
  // The hint follows the caption until it is set on its own.
  void SetCaption(const std::string& ACaption);
  TypeLblStyle LblStyle() const { return FLblStyle; }
  void SetLblStyle(TypeLblStyle AStyle);
  std::string Hint() const { return FHint; }
  void SetHint(const std::string& AHint);
  // True until a hint is set explicitly: the hint follows the caption.
  bool HintFromCaption() const { return FHintFromCaption; }
  // The hint offered when the mouse rests on the label: empty when the caption taken as
  // hint fits. OnHint may change it.
  std::string HintAMontrer();
  void SetOnHint(std::function<void(std::string&)> AGestion) { FOnHint = std::move(AGestion); }
  // Background drawn or not (lDark is opaque).
  bool Transparent() const { return FTransparent; }
  // The label fits its height (and, without word wrap, its width) to its caption.
  bool AutoSizeLabel() const { return FAutoSize; }
  void SetAutoSizeLabel(bool AValeur);
  // Hints shown at all (off by default).
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool AValeur) { FShowHint = AValeur; }
  // Whether the style chooses the cursor.
  void SetStyleCursor(bool AValeur) { FStyleCursor = AValeur; }

protected:
  void AppliquerStyle(bool AHover);
  // Enabled or disabled: the colour of ordinary text follows, the owner's font stays.
  void AdapterALEtatActif();
  void AjusterAuTexte();
  bool event(QEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  TypeLblStyle FLblStyle = lDefault;
  bool FApplyingStyle = false;
  bool FHintFromCaption = true;
  bool FStyleCursor = true;
  bool FTransparent = true;
  bool FAutoSize = true;
  bool FShowHint = false;
  std::string FHint;
  std::function<void(std::string&)> FOnHint;
};

class TKVLabel : public TKVCustomLabel
{
  KV_CLASSE(TKVLabel, TKVCustomLabel)
  using TKVCustomLabel::TKVCustomLabel;
  // The label sized to its caption at AWidth (0: its width), its alignment set aside with
  // AKeepAlign; R the client rectangle. Alignment and auto-size come back afterwards.
  void AjusterTaille(TRect& R, std::int32_t AWidth, bool AKeepAlign);
};

class TLabelLienPolitiqueMdP : public TKVLabel
{
  KV_CLASSE(TLabelLienPolitiqueMdP, TKVLabel)
  TLabelLienPolitiqueMdP(QWidget* AParent, IInformationApplication* AInfo);
  const std::string& Url() const { return FUrl; }
  // Opens the address with the desktop's opener; raises when it is not a web or mail
  // address or when the opener cannot be launched.
  void Ouvrir();

protected:
  // A click opens the address; OnClick is not called.
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  std::string FUrl;
};
