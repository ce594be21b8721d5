// How the rest of the console reaches the HTML debugging tools: the source memo and its
// window, the tree debugger, the two factories the application registers at start-up,
// and the placement the debugging windows share.
#pragma once

#include <functional>
#include <string>

#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class QWidget;
class THtmlContent;

// Receives the edited source.
using TApplyProc = std::function<void(const std::string& AText)>;

class IHTMLMemoDebug : public virtual IInterface
{
public:
  KV_INTERFACE("{9B870640-D837-4F84-99FE-58C6053ABB33}")
  virtual void InsererSuggestion(const std::string& AText) = 0;
  // Shows the source window modally; APlacement gives where it opens (empty: centred)
  // and receives where it was when it closed. True when it closed with mrOk.
  virtual bool AfficherSource(const std::string& AHtml, TRect& APlacement, TApplyProc AApply) = 0;
};

class IHtmlTVDebugger : public virtual IInterface
{
public:
  KV_INTERFACE("{6BFAF9DA-1192-424D-8B28-1A8D20311E52}")
  virtual void SelectionnerContenu(THtmlContent* AContenu) = 0;
  virtual void Charger() = 0;
  virtual QWidget* GetFiche() = 0;
};

class IInstanciateurTVDebugger : public virtual IInterface
{
public:
  KV_INTERFACE("{ED2BD2A0-EC5E-4477-9F08-759355C4A3E5}")
  virtual TRef<IHtmlTVDebugger> Creer(QWidget* AVisionneuse) = 0;
};

class IInstanciateurMemoDebugger : public virtual IInterface
{
public:
  KV_INTERFACE("{5924B7BC-FC78-4B02-BFE2-5B5CC76D3977}")
  virtual TRef<IHTMLMemoDebug> Creer(QWidget* AProprietaire) = 0;
};

// The two process-wide factory slots, empty until the application registers its
// factories while it builds; it empties them when it ends.
TRef<IInstanciateurTVDebugger>& InstanciateurDebogueurArbre();
TRef<IInstanciateurMemoDebugger>& InstanciateurDebogueurMemo();

// A rectangle with a width or a height gives the form its size (client area) and place
// (its frame's corner); otherwise the
// form is centred on the main form at 800 × 600 scaled to the screen.
void PlacerFenetreDebug(const TRect& ARect, QWidget* AForme);
