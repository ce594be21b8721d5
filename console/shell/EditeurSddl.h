// Editing the access list of a security descriptor in its text form (SDDL): a small
// modal dialog lists the accounts of the list (by SID text) and, for the selected one,
// the rights offered, allowed or denied. Entries it cannot show (inherited, object or
// conditional ones) are kept as they are; so are the owner, group and audit parts.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"

class QDialog;
class QWidget;

KV_RESOURCESTRING(EditeurSddl_RS_Titre_S, "Autorisations pour %s")
KV_RESOURCESTRING(EditeurSddl_RS_Comptes, "Noms de groupes ou d'utilisateurs :")
KV_RESOURCESTRING(EditeurSddl_RS_Ajouter, "Ajouter...")
KV_RESOURCESTRING(EditeurSddl_RS_Supprimer, "Supprimer")
KV_RESOURCESTRING(EditeurSddl_RS_NouveauCompte, "SID du groupe ou de l'utilisateur :")
KV_RESOURCESTRING(EditeurSddl_RS_Autoriser, "Autoriser")
KV_RESOURCESTRING(EditeurSddl_RS_Refuser, "Refuser")
KV_RESOURCESTRING(EditeurSddl_RS_Autorisations, "Autorisations")

// One right the editor offers: its access mask, its name, the access flags.
struct TypeDroitEditableSddl
{
  TGUID Guid{};
  std::uint32_t Masque = 0;
  std::string Nom;
  std::uint32_t Options = 0;
};
using TypeDroitsEditablesSddl = std::vector<TypeDroitEditableSddl>;

// One access entry of the list: its type ("A" allowed, "D" denied, …), flags, mask,
// object and inherited object GUIDs, and account, as written in the text.
struct TypeEntreeSddl
{
  std::string Type, Drapeaux;
  std::uint32_t Masque = 0;
  std::string TexteMasque, Objet, ObjetHerite, Compte;
  // Allowed or denied, without flags nor object: the editor shows it.
  bool Editable() const;
};

// The text cut into its access list and the rest, and put back together.
struct TypeSddl
{
  std::string Avant, Apres;     // what stands before "D:" and after the access list
  std::string DrapeauxListe;    // "P", "AI"… between "D:" and the first entry
  bool AvecListe = false;
  std::vector<TypeEntreeSddl> Entrees;

  // Raises Exception "Descripteur de sécurité incorrect : %s" on an entry it cannot read.
  static TypeSddl Lire(const std::string& ATexte);
  std::string Texte() const;
};
KV_RESOURCESTRING(EditeurSddl_RS_Incorrect_S, "Descripteur de sécurité incorrect : %s")

// A mask as SDDL writes it: the one file right it equals (FA, FR, FW, FX), the letters of
// the rights it is made of, else "0x" and hexadecimal digits.
std::string MasqueSddlEnTexte(std::uint32_t AMasque);

class TEditeurSddl : public TObjetInterfacable
{
  KV_CLASSE(TEditeurSddl, TObjetInterfacable)
  TEditeurSddl() : TObjetInterfacable(true) {}

  // Shows the editor on ASddl, modal over AProprietaire. On OK with a change, writes the
  // new text into ASddl and answers true; Cancel or no change answers false and leaves it.
  bool Editer(QWidget* AProprietaire, const std::string& ANomObjet, std::string& ASddl,
              const TypeDroitsEditablesSddl& ADroits);

  // Called with each dialog once it is built, before it is shown (tests drive it).
  static void SetObservateurOuverture(std::function<void(QDialog*)> AObservateur);

private:
  std::uint32_t FOptions = 0;
  std::string FNomObjet;
  std::string FSddl;
  TypeDroitsEditablesSddl FDroits;
};
