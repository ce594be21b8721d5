// The spy's tree of controls: one node per control of a window, captions marking what
// looks wrong (hidden, overflowing its parent, stray on a title panel, lone client
// child), with the subtree statistics. A model apart from the tree-view list that
// shows it, so the overlay and the menus walk the same numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "console/lists/KVTreeTabAffList.h"

// Numbers are 1-based; 0 is "no node" (and the parent of top-level nodes).
class IArbreControlesF11
{
public:
  virtual ~IArbreControlesF11() = default;
  virtual std::uint32_t GetNumeroDeData(const QWidget* AControle) const = 0;
  virtual std::uint32_t GetPremierNumero() const = 0;
  virtual std::uint32_t GetNumeroPere(std::uint32_t ANumero) const = 0;
  virtual std::vector<std::uint32_t> GetNumerosFils(std::uint32_t ANumero) const = 0;
  // Null when the number is unknown or the control is gone.
  virtual QWidget* Controle(std::uint32_t ANumero) const = 0;
};

// The control's class name (the library's class for its controls); its name, else the
// widget's object name; its child controls (windows excluded), in child order.
std::string NomClasseControle(const QWidget* AControle);
std::string NomControle(const QWidget* AControle);
std::vector<QWidget*> EnfantsControle(const QWidget* AControle);

// Pictograms of the tree's picture list.
enum TImageEspionF11 : std::int32_t { ieFiche = 0, ieSeulEnfantClient = 1, ieMasque = 2, ieDelegue = 3 };

class TArbreControlesF11 : public IArbreControlesF11
{
public:
  struct TNoeud
  {
    std::uint32_t Pere = 0;
    std::vector<std::uint32_t> Fils;
    QPointer<QWidget> Controle;
    // Caption, colours, pictures, drop action and statistics; Level set here (1 on top).
    TypeTreeNode Noeud;
  };

  // Empties the tree, then lists ARacine's subtree; with AAvecInvisibles false a control
  // not shown on screen is skipped with all its children.
  void Construire(QWidget* ARacine, bool AAvecInvisibles);
  void Vider();
  // Adds one node (no children) under APere; 0 when the control is not listed.
  std::uint32_t AjouterNoeudControle(QWidget* AControle, std::uint32_t APere, bool AAvecInvisibles);

  std::uint32_t Count() const { return static_cast<std::uint32_t>(FNoeuds.size()); }
  const TNoeud& Noeud(std::uint32_t ANumero) const { return FNoeuds.at(ANumero - 1); }
  std::int32_t GetNiveauMax() const;

  // IArbreControlesF11
  std::uint32_t GetNumeroDeData(const QWidget* AControle) const override;
  std::uint32_t GetPremierNumero() const override { return FNoeuds.empty() ? 0 : 1; }
  std::uint32_t GetNumeroPere(std::uint32_t ANumero) const override;
  std::vector<std::uint32_t> GetNumerosFils(std::uint32_t ANumero) const override;
  QWidget* Controle(std::uint32_t ANumero) const override;

  // The node and its descendants, depth first: 4 spaces per level below the node's.
  std::vector<std::string> LignesExport(std::uint32_t ANumero) const;
  // Nodes whose pictures are more than the form mark alone.
  std::vector<std::uint32_t> NoeudsAnomalies() const;
  // The first node, in number order, at the deepest level; 0 on an empty tree.
  std::uint32_t NoeudLePlusProfond() const;
  // The node's hint HTML before it is laid out (statistics, lone client child advice).
  std::string TexteHint(std::uint32_t ANumero, const std::string& APictogramme) const;

  // A control may move under ADestination: a container that is neither the control
  // itself nor one of its descendants (that would make a parent cycle).
  static bool ParentageAutorise(const QWidget* AControle, const QWidget* ADestination);
  // A container with exactly one child control, aligned client.
  static bool EstSeulEnfantAlClient(const QWidget* AControle);

private:
  void AjouterSousArbre(QWidget* AControle, std::uint32_t APere, bool AAvecInvisibles);
  void Statistiques(std::uint32_t ANumero, std::int32_t& ADescendants, std::int32_t& ANiveauMax);

  std::vector<TNoeud> FNoeuds;
};
