// The HTML tree debugger: a developer's window showing an HTML viewer's document as a
// tree (kind, colours, layout line of each element), the details of the chosen element,
// and a button marking the elements drawn away from where the layout placed them. The
// viewer opens it from its debug menu through the factory the application registers
// while it runs. The title hint is escaped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QPointer>

#include "console/html/I_HTMLDebug.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ObjetInterfacable.h"

class QPlainTextEdit;
class TKVCustomHTMLViewer;
class TKVTreeviewListe;
struct TypeTreeNode;

class TKVHtmlDebugger : public TKVSkinForm, public virtual IHtmlTVDebugger
{
  KV_CLASSE(TKVHtmlDebugger, TKVSkinForm)
  KV_INTERFACES(IHtmlTVDebugger)
  // AVisionneuse: the viewer inspected (it outlives the form, which it frees).
  TKVHtmlDebugger(QObject* AOwner, TKVCustomHTMLViewer* AVisionneuse);
  ~TKVHtmlDebugger() override;

  // IHtmlTVDebugger
  void SelectionnerContenu(THtmlContent* AContenu) override;
  void Charger() override;
  QWidget* GetFiche() override { return this; }

  // What the vertical bar's button runs.
  void MarquerDecalages();

  TKVTreeviewListe* TVDebug() const { return FTVDebug; }
  QPlainTextEdit* Memo() const { return FMemo; }
  THtmlContent* Contenu(std::uint32_t ANumero) const;
  std::uint32_t NumeroDe(const THtmlContent* AContenu) const;

private:
  void FormCreate();
  void TVDebugChange(std::uint32_t ANumero);
  void AfficherDetails(THtmlContent* AContenu);
  void AjouterEnfants(THtmlContent* AContenu, std::uint32_t ANumero);

  QPointer<TKVCustomHTMLViewer> FVisionneuse;
  TKVTreeviewListe* FTVDebug = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  // Node number to element; nodes keep no pointer of their own to what they show.
  std::map<std::uint32_t, THtmlContent*> FContenus;
};

class TInstanciateurTVDebugger : public TObjetInterfacable, public virtual IInstanciateurTVDebugger
{
  KV_CLASSE(TInstanciateurTVDebugger, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurTVDebugger)
  TInstanciateurTVDebugger() : TObjetInterfacable(true) {}
  // A debugger owned by the viewer's window (the main form when it has none); null for
  // anything but an HTML viewer.
  TRef<IHtmlTVDebugger> Creer(QWidget* AVisionneuse) override;
};

class TInstanciateurMemoDebugger : public TObjetInterfacable, public virtual IInstanciateurMemoDebugger
{
  KV_CLASSE(TInstanciateurMemoDebugger, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurMemoDebugger)
  TInstanciateurMemoDebugger() : TObjetInterfacable(true) {}
  TRef<IHTMLMemoDebug> Creer(QWidget* AProprietaire) override;
};
