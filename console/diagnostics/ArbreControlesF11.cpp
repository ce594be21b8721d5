/*
 * Flattens a widget hierarchy into one vector of nodes, where a node's number is its position plus
 * one and 0 stands for no node. Construire climbs to the topmost parent, adds the nodes depth
 * first, then runs a second pass that appends subtree statistics to the captions, which needs the
 * whole tree in place. Lookups, export, anomaly search and hints then read that vector and change
 * nothing in it. Nodes hold guarded pointers, so a widget destroyed after the build leaves its
 * node in place with a null control.
 */
#include "console/diagnostics/ArbreControlesF11.h"

#include <algorithm>

#include <QMainWindow>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Format.h"

std::string NomClasseControle(const QWidget* AControle)
{
  if (const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle))) return c->ClassName();
  // A plain Qt widget reports its nearest ancestor class that declares Q_OBJECT, which may not be
  // its exact C++ type.
  return AControle->metaObject()->className();
}

std::string NomControle(const QWidget* AControle)
{
  if (const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle)); c && !c->Name().empty()) return c->Name();
  // An unnamed library control falls through to here too, and the result can still be empty, so
  // callers supply their own replacement text.
  return AControle->objectName().toStdString();
}

std::vector<QWidget*> EnfantsControle(const QWidget* AControle)
{
  std::vector<QWidget*> enfants;
  // children() also returns layouts and other objects that are not widgets, hence the cast. Hidden
  // children are kept, as filtering on visibility belongs to the caller.
  for (QObject* o : AControle->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) enfants.push_back(w);
  return enfants;
}

namespace
{
bool EstFicheOuFrame(const QWidget* AControle)
{
  return AControle->isWindow() || dynamic_cast<const TKVCustomFrame*>(AControle) != nullptr;
}

bool EstDelegue(const QWidget* AControle)
{
  // Only the direct parent is examined: a control nested deeper inside a title panel is not
  // reported.
  const auto* titre = dynamic_cast<const TKVCustomPanelTitre*>(AControle->parentWidget());
  return titre && !titre->EstControleDuTitre(AControle);
}
}  // namespace

void TArbreControlesF11::Vider() { FNoeuds.clear(); }

bool TArbreControlesF11::EstSeulEnfantAlClient(const QWidget* AControle)
{
  if (!AControle) return false;
  const auto enfants = EnfantsControle(AControle);
  // Hidden children count as well, so a container with one visible and one hidden child does not
  // qualify.
  if (enfants.size() != 1) return false;
  const TKVControle* c = TKVControle::De(enfants.front());
  return c && c->Align() == alClient;
}

std::uint32_t TArbreControlesF11::AjouterNoeudControle(QWidget* AControle, std::uint32_t APere, bool AAvecInvisibles)
{
  const bool visible = EstVisibleEcran(AControle);
  // Leaves before anything is stored, so a skipped control uses up no number.
  if (!visible && !AAvecInvisibles) return 0;
  const std::string nom = NomControle(AControle);
  TNoeud n;
  n.Pere = APere;
  n.Controle = AControle;
  n.Noeud = TypeTreeNode::DefaultTreeNode((nom.empty() ? std::string("[PAS DE NOM]") : nom) + ": " + NomClasseControle(AControle),
                                          nullptr);
  TypeTreeNode& t = n.Noeud;
  if (visible)
  {
    const bool masque = DepasseDuParent(AControle);
    const bool delegue = EstDelegue(AControle);
    // Both prefixes can apply: the caption then reads "DELEGATE - MASQUE - name: class" and the
    // pictures are 2 then 3.
    if (masque)
    {
      t.Caption = "MASQUE - " + t.Caption;
      t.LeftImageIndex.push_back(ieMasque);
      t.FontColor = CouleurRouge(false);
    }
    if (delegue)
    {
      t.Caption = "DELEGATE - " + t.Caption;
      t.LeftImageIndex.push_back(ieDelegue);
      t.FontColor = CouleurRouge(false);
    }
    if (EstFicheOuFrame(AControle))
    {
      t.FontStyles = fsBold | fsUnderline;
      t.FontColor = CouleurVerte(false);
      t.LeftImageIndex.push_back(ieFiche);
    }
    // Greyed wins over the form's green, never over a placement fault.
    if (!AControle->isEnabled() && !masque && !delegue) t.FontColor = CouleurTexte(false);
  }
  else
  {
    t.Caption = "INVISIBLE - " + t.Caption;
    t.FontColor = CouleurRouge(false);
  }
  // Comes after the other colour rules, so an inconsistent state shows red whatever they chose.
  if (EtatIncoherent(AControle)) t.FontColor = CouleurRouge(false);
  if (EstSeulEnfantAlClient(AControle)) t.LeftImageIndex.push_back(ieSeulEnfantClient);
  t.ActionDrop.Inclure(adDropIn);
  // The parent must already be in the vector, since its level is read here; APere is not range
  // checked.
  t.Level = APere == 0 ? 1 : FNoeuds[APere - 1].Noeud.Level + 1;
  // t refers into n and must not be used after this move. The parent is reached by index again
  // below because push_back can reallocate the vector.
  FNoeuds.push_back(std::move(n));
  const auto numero = static_cast<std::uint32_t>(FNoeuds.size());
  if (APere != 0)
  {
    // The two child lists receive the same numbers and must stay in step.
    FNoeuds[APere - 1].Fils.push_back(numero);
    FNoeuds[APere - 1].Noeud.NumerosFils.push_back(numero);
  }
  return numero;
}

void TArbreControlesF11::AjouterSousArbre(QWidget* AControle, std::uint32_t APere, bool AAvecInvisibles)
{
  const std::uint32_t numero = AjouterNoeudControle(AControle, APere, AAvecInvisibles);
  if (numero == 0) return;
  // Children follow their parent at once, so a parent's number is lower than those of its
  // descendants. RemplirListe in the form relies on this.
  for (QWidget* enfant : EnfantsControle(AControle)) AjouterSousArbre(enfant, numero, AAvecInvisibles);
}

// Works from the leaves up and must run once per build, because it appends to captions. Example: a
// top node with two children, one of which has a single child, gets 2 + 0 + 1 = 3 descendants and
// the caption suffix " [ 3 - 1/3 ]"; the child that is itself a parent gets " [ 1 - 2/3 ]".
void TArbreControlesF11::Statistiques(std::uint32_t ANumero, std::int32_t& ADescendants, std::int32_t& ANiveauMax)
{
  TNoeud& n = FNoeuds[ANumero - 1];
  ADescendants = static_cast<std::int32_t>(n.Fils.size());
  ANiveauMax = n.Noeud.Level;
  for (std::uint32_t f : n.Fils)
  {
    std::int32_t d = 0, l = 0;
    Statistiques(f, d, l);
    ADescendants += d;
    ANiveauMax = std::max(ANiveauMax, l);
  }
  // Leaves keep an empty Numeros, which is how TexteHint knows to show no table for them.
  if (ADescendants > 0)
  {
    n.Noeud.Caption += Format(" [ %d - %d/%d ]", {ADescendants, n.Noeud.Level, ANiveauMax});
    n.Noeud.Numeros = {static_cast<std::uint32_t>(ADescendants), static_cast<std::uint32_t>(n.Noeud.Level),
                       static_cast<std::uint32_t>(ANiveauMax)};
  }
}

void TArbreControlesF11::Construire(QWidget* ARacine, bool AAvecInvisibles)
{
  // Emptying comes first, so a null root leaves an empty tree rather than the previous one.
  Vider();
  if (!ARacine) return;
  while (ARacine->parentWidget()) ARacine = ARacine->parentWidget();
  AjouterSousArbre(ARacine, 0, AAvecInvisibles);
  if (!FNoeuds.empty())
  {
    std::int32_t d = 0, l = 0;
    Statistiques(1, d, l);
  }
}

std::int32_t TArbreControlesF11::GetNiveauMax() const
{
  std::int32_t niveau = 0;
  for (const TNoeud& n : FNoeuds) niveau = std::max(niveau, n.Noeud.Level);
  return niveau;
}

std::uint32_t TArbreControlesF11::GetNumeroDeData(const QWidget* AControle) const
{
  // Without this test a null argument would match the first node whose widget has been destroyed.
  if (!AControle) return 0;
  for (std::size_t i = 0; i < FNoeuds.size(); ++i)
    if (FNoeuds[i].Controle == AControle) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

std::uint32_t TArbreControlesF11::GetNumeroPere(std::uint32_t ANumero) const
{
  return ANumero >= 1 && ANumero <= FNoeuds.size() ? FNoeuds[ANumero - 1].Pere : 0;
}

std::vector<std::uint32_t> TArbreControlesF11::GetNumerosFils(std::uint32_t ANumero) const
{
  // 0 is the parent of the top nodes, so asking for its children lists those.
  if (ANumero == 0)
  {
    std::vector<std::uint32_t> hauts;
    for (std::size_t i = 0; i < FNoeuds.size(); ++i)
      if (FNoeuds[i].Pere == 0) hauts.push_back(static_cast<std::uint32_t>(i + 1));
    return hauts;
  }
  return ANumero <= FNoeuds.size() ? FNoeuds[ANumero - 1].Fils : std::vector<std::uint32_t>{};
}

QWidget* TArbreControlesF11::Controle(std::uint32_t ANumero) const
{
  return ANumero >= 1 && ANumero <= FNoeuds.size() ? FNoeuds[ANumero - 1].Controle.data() : nullptr;
}

std::vector<std::string> TArbreControlesF11::LignesExport(std::uint32_t ANumero) const
{
  std::vector<std::string> lignes;
  if (ANumero == 0 || ANumero > FNoeuds.size()) return lignes;
  const std::int32_t base = FNoeuds[ANumero - 1].Noeud.Level;
  // A lambda cannot name itself, so it receives itself as the first argument in order to recurse.
  auto ajouter = [&](auto& soi, std::uint32_t n) -> void
  {
    const TypeTreeNode& t = FNoeuds[n - 1].Noeud;
    // Indentation is relative to the exported node: with a base level of 2, a node at level 4 gets
    // 8 spaces.
    lignes.push_back(std::string(static_cast<std::size_t>(4 * (t.Level - base)), ' ') + t.Caption);
    for (std::uint32_t f : FNoeuds[n - 1].Fils) soi(soi, f);
  };
  ajouter(ajouter, ANumero);
  return lignes;
}

std::vector<std::uint32_t> TArbreControlesF11::NoeudsAnomalies() const
{
  std::vector<std::uint32_t> noeuds;
  for (std::size_t i = 0; i < FNoeuds.size(); ++i)
  {
    const auto& images = FNoeuds[i].Noeud.LeftImageIndex;
    // A form that also has the lone client child picture is kept. Nodes marked by caption or
    // colour alone, such as hidden ones, have no picture for it and are not listed on that
    // account.
    if (!images.empty() && images != std::vector<std::int32_t>{ieFiche}) noeuds.push_back(static_cast<std::uint32_t>(i + 1));
  }
  return noeuds;
}

std::uint32_t TArbreControlesF11::NoeudLePlusProfond() const
{
  const std::int32_t max = GetNiveauMax();
  for (std::size_t i = 0; i < FNoeuds.size(); ++i)
    if (FNoeuds[i].Noeud.Level == max) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

std::string TArbreControlesF11::TexteHint(std::uint32_t ANumero, const std::string& APictogramme) const
{
  std::string hint;
  if (ANumero == 0 || ANumero > FNoeuds.size()) return hint;
  const TNoeud& n = FNoeuds[ANumero - 1];
  if (n.Noeud.Numeros.size() == 3)
  {
    const char* ligne = "<tr><td>%s</td><td style=\"text-align: center;\"><b>%d</td></tr>";
    hint += "<table style=\"margins: 3px;\" border=\"1\">";
    hint += Format(ligne, {"Nombre de fils directs", static_cast<std::int32_t>(n.Fils.size())});
    hint += Format(ligne, {"Nombre de contrôles total sous ce père", static_cast<std::int32_t>(n.Noeud.Numeros[0])});
    hint += Format(ligne, {"Profondeur du contrôle dans sa branche", static_cast<std::int32_t>(n.Noeud.Numeros[1])});
    hint += Format(ligne, {"Profondeur max de la branche", static_cast<std::int32_t>(n.Noeud.Numeros[2])});
    hint += "</table>";
  }
  QWidget* controle = n.Controle.data();
  // Tested again on the live widget, whose children may have changed since the build. Success also
  // guarantees the single child that front() reads below.
  if (controle && EstSeulEnfantAlClient(controle))
  {
    auto nomOuClasse = [](const QWidget* w)
    {
      const std::string nom = NomControle(w);
      return nom.empty() ? NomClasseControle(w) : nom;
    };
    const std::string a = nomOuClasse(controle), b = nomOuClasse(EnfantsControle(controle).front());
    // The nine arguments follow the nine %s in order; a is the container and b its only child.
    hint += Format(
        "<div style=\"font-weight: bold;\">%s%s ne contient que %s aligné alClient</div><ul><li>Vérifier si un autre "
        "contrôle est parfois parenté en plus de <b>%s</b> dans <b>%s</b></li><li>Si oui, ces 2 conteneurs sont "
        "potentiellement utiles</li><li>Si non et que <b>%s</b> a un DFM, peut-être que celui-ci ne sert à rien et que "
        "<b>%s</b> est utilisable directement</li></ul><ul style=\"list-style-type: arrow\"><li>Pour tous les autres cas "
        "il devrait être possible de supprimer soit <b>%s</b>, soit <b>%s</b>, pour accélerer les redimensionnements et la "
        "mise à l'échelle au DPI</li></ul>",
        {APictogramme, a, b, b, a, a, b, a, b});
  }
  return hint;
}

bool TArbreControlesF11::ParentageAutorise(const QWidget* AControle, const QWidget* ADestination)
{
  // A widget without a parent is refused, so a top-level window cannot be moved into another
  // control.
  if (!AControle || !ADestination || !AControle->parentWidget()) return false;
  // The destination must not lie inside the moved control: that would close a loop.
  for (const QWidget* w = ADestination; w; w = w->parentWidget())
    if (w == AControle) return false;
  return true;
}
