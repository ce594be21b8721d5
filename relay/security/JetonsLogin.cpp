/*
 * Keeps the table of login tokens in memory and ties its rows to the watch on their endpoints. A
 * token is looked up through its unique index, which gives a row number, 0 meaning none; an update
 * copies the row, changes the copy and passes it to Modifier. Creating or sharing a token starts a
 * watch on the endpoint. When an endpoint is reported gone, a small subscriber object passes the
 * call to the manager, which deletes the rows of that endpoint.
 */
#include "relay/security/JetonsLogin.h"

#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/Formatter.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/TraceSimple.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/security/ContexteSerialisationMemorisationJeton.h"
#include "framework/security/OrdreGUID.h"
#include "framework/security/SessionsUtilisateurs.h"

KV_CLASSE_IMPL(TGestionJetonsLogin)

namespace
{
TDateTime Maintenant() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); }
// Compares in 64 bits and without subtracting, so the whole unsigned 32-bit range of Ident sorts
// properly: 0 against 4294967295 gives -1, where a 32-bit difference would wrap.
int Comparer(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
}  // namespace

TXiUtilisateurLogue::TXiUtilisateurLogue()
{
  using T = TypeUtilisateurLogue;
  FCles[0] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
    return TOrdreGUID::Comparer(A.IdInterlocuteurLogin, B.IdInterlocuteurLogin);
  });
  // The only index created with true: two rows never hold the same token, so a token found
  // designates one row.
  FCles[1] = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) { return TOrdreGUID::Comparer(A.JetonLogin, B.JetonLogin); });
  // ALevel says how much of the key counts: at 1 the kind alone, otherwise the kind then the
  // number. Users (1, 7) and (1, 9) are equal at level 1, while at level 0, the one
  // TrouverJetonUtilisateur asks for, the first sorts before the second.
  FCles[2] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t ALevel) {
    const int c = Comparer(A.InfosUtilisateur.Genre, B.InfosUtilisateur.Genre);
    return c != 0 || ALevel == 1 ? c : Comparer(A.InfosUtilisateur.Ident, B.InfosUtilisateur.Ident);
  });
}

// Only the token of the search key needs filling, since this index compares nothing else.
std::uint32_t TXiUtilisateurLogue::NumeroDeJeton(const TGUID& AJeton) const
{
  TypeUtilisateurLogue cle;
  cle.JetonLogin = AJeton;
  return FCles[1]->PremierNumeroPourCle(cle, 0);
}

// ---------------------------------------------------------------------------

class TGestionJetonsLogin::TAbonneDeconnexions : public TObjetInterfacable, public virtual IAbonneDeconnexions
{
public:
  KV_INTERFACES(IAbonneDeconnexions)
  using Heritee = TObjetInterfacable;
  explicit TAbonneDeconnexions(TGestionJetonsLogin* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  // Called from the manager's destructor. Other holders of a reference may keep the subscriber
  // alive longer than the manager; with the pointer cleared, a late notification does nothing.
  void Oublier() { FGestion = nullptr; }
  void SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, const TRef<IInterlocuteur>& AInterlocuteur) override
  {
    if (FGestion) FGestion->SurSuppressionIdentifiantImageClient(AIdInterlocuteur, AInterlocuteur.get());
  }
  // Rows are bound to client identifiers, so the loss of a server one touches none of them.
  void SurSuppressionIdentifiantImageServeur(const TGUID&) override {}

private:
  TGestionJetonsLogin* FGestion;
};

// A null AGestionDeconnexions is accepted: tokens then work without any watch, and rows leave the
// table only by explicit calls.
TGestionJetonsLogin::TGestionJetonsLogin(IGestionDeconnexions* AGestionDeconnexions)
    : TObjetInterfacable(true), FGestionDeconnexions(AGestionDeconnexions), FTable(std::make_unique<TXiUtilisateurLogue>())
{
  FAbonne = NouveauRef<TAbonneDeconnexions>(this);
  if (FGestionDeconnexions)
    FGestionDeconnexions->GetInvocateurAbonnes()->Abonner(static_cast<IAbonneDeconnexions*>(FAbonne.get()), false);
}

// The subscriber is cut from the manager before being unsubscribed, so a notification arriving
// between the two steps no longer reaches an object being destroyed.
TGestionJetonsLogin::~TGestionJetonsLogin()
{
  FTable->Vider();
  FAbonne->Oublier();
  if (FGestionDeconnexions) FGestionDeconnexions->GetInvocateurAbonnes()->Desabonner(static_cast<IAbonneDeconnexions*>(FAbonne.get()));
}

bool TGestionJetonsLogin::JetonExiste(const TGUID& AJeton) { return FTable->NumeroDeJeton(AJeton) != 0; }

// The row is read before it is deleted because its endpoint is needed afterwards to stop the
// watch. An unknown number is ignored, and without AInterlocuteur the row goes but no watch is
// stopped.
void TGestionJetonsLogin::SupprimerLigne(std::uint32_t ANumero, IInterlocuteur* AInterlocuteur)
{
  TypeUtilisateurLogue ligne;
  if (!FTable->Lire(ANumero, ligne)) return;
  FTable->Supprimer(&ANumero, 0);
  if (FGestionDeconnexions && AInterlocuteur)
    FGestionDeconnexions->ArreterSurveillanceClient(
        ligne.IdInterlocuteurLogin, AInterlocuteur->GetIdentifiant(),
        Format("pour TGestionJetonsLogin (suite à la suppression du client #%d", {static_cast<std::int32_t>(ANumero)}));
}

// Three outcomes. With AAttribuerNouveauJeton, a new row replaces the one AJeton had. Without it,
// a token already in the table only moves to the new endpoint, and an unknown one gets a row under
// the value passed.
void TGestionJetonsLogin::CreerJeton(const TGUID& AIdInterlocuteurLogin, IInterlocuteur* AInterlocuteur,
                                     TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatut, std::uint8_t AGenre,
                                     std::uint32_t AIdent, TypeProtocoleLogin AProtocole, bool AAttribuerNouveauJeton, TGUID& AJeton)
{
  if (AAttribuerNouveauJeton)
  {
    // The former row must go first: a non-null token is kept as it is and added again below, which
    // the unique index would not accept twice.
    if (std::uint32_t n = FTable->NumeroDeJeton(AJeton)) SupprimerLigne(n, AInterlocuteur);
    // Only a null token is replaced. The draw is repeated until it gives a GUID that is neither
    // null nor held by a row, and the caller receives it through AJeton.
    if (AJeton.EstNul())
      do
        AJeton = TKVFactoryGUID::NouveauGUID();
      while (AJeton.EstNul() || FTable->NumeroDeJeton(AJeton) != 0);
  }
  else if (std::uint32_t n = FTable->NumeroDeJeton(AJeton))
  {
    // The statuses, user, protocol and login date stay those of the existing row; the ones passed
    // are not read on this path, so it cannot change who is behind a token.
    TypeUtilisateurLogue ligne = *FTable->Ligne(n);
    ligne.IdInterlocuteurLogin = AIdInterlocuteurLogin;
    FTable->Modifier(n, &ligne);
    if (FGestionDeconnexions && AInterlocuteur)
      FGestionDeconnexions->DemarrerSurveillanceClient(
          AIdInterlocuteurLogin, AInterlocuteur,
          Format("pour TGestionJetonsLogin (suite à la mise à jour du jeton pour le client #%d)", {static_cast<std::int32_t>(n)}));
    return;
  }
  TypeUtilisateurLogue ligne{AIdInterlocuteurLogin, AJeton, {AStatutDemande, AStatut, AGenre, AIdent, AProtocole, Maintenant()}};
  const std::uint32_t n = FTable->Ajouter(&ligne);
  // The row exists before its watch starts, so a disconnection reported at once finds it.
  if (FGestionDeconnexions && AInterlocuteur)
    FGestionDeconnexions->DemarrerSurveillanceClient(
        AIdInterlocuteurLogin, AInterlocuteur,
        Format("pour TGestionJetonsLogin (suite à la création du jeton pour le client #%d)", {static_cast<std::int32_t>(n)}));
}

// The token keeps a single row, whose endpoint is replaced: from then on it falls with the new
// endpoint, not with the former one. Nothing happens unless the token is known and bound to
// AIdInterlocuteurActuel, so the caller must name its present holder.
void TGestionJetonsLogin::PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur,
                                        IInterlocuteur* AInterlocuteur, const TGUID& AJeton)
{
  const std::uint32_t n = FTable->NumeroDeJeton(AJeton);
  if (!n || FTable->Ligne(n)->IdInterlocuteurLogin != AIdInterlocuteurActuel) return;
  TypeUtilisateurLogue ligne = *FTable->Ligne(n);
  ligne.IdInterlocuteurLogin = ANouvelIdInterlocuteur;
  FTable->Modifier(n, &ligne);
  if (FGestionDeconnexions && AInterlocuteur)
    FGestionDeconnexions->DemarrerSurveillanceClient(
        ANouvelIdInterlocuteur, AInterlocuteur,
        Format("pour TGestionJetonsLogin (suite au partage du jeton pour le client #%d)", {static_cast<std::int32_t>(n)}));
}

// Drops the rows directly, without SupprimerLigne; a later report about one of their endpoints
// finds nothing to delete.
void TGestionJetonsLogin::ViderJetons() { FTable->Vider(); }

void TGestionJetonsLogin::SupprimerJeton(const TGUID& AJeton, IInterlocuteur* AInterlocuteur)
{
  if (std::uint32_t n = FTable->NumeroDeJeton(AJeton)) SupprimerLigne(n, AInterlocuteur);
}

bool TGestionJetonsLogin::GetInfosJeton(const TGUID& AJeton, TypeInfosUtilisateurConnecte& AInfos)
{
  const std::uint32_t n = FTable->NumeroDeJeton(AJeton);
  AInfos = n ? FTable->Ligne(n)->InfosUtilisateur : TypeInfosUtilisateurConnecte{};
  return n != 0;
}

bool TGestionJetonsLogin::TrouverJetonUtilisateur(std::uint8_t AGenre, std::uint32_t AIdent, TGUID& AJeton,
                                                  TypeInfosUtilisateurConnecte& AInfos)
{
  TypeUtilisateurLogue cle;
  cle.InfosUtilisateur.Genre = AGenre;
  cle.InfosUtilisateur.Ident = AIdent;
  // Both parts of the key are compared at level 0. A user logged in several times has several
  // rows, and only the first in the index is returned.
  const std::uint32_t n = FTable->IndexUtilisateur().PremierNumeroPourCle(cle, 0);
  AJeton = n ? FTable->Ligne(n)->JetonLogin : TGUID{};
  AInfos = n ? FTable->Ligne(n)->InfosUtilisateur : TypeInfosUtilisateurConnecte{};
  return n != 0;
}

// One entry per row: an endpoint that holds two tokens appears twice.
TypeTableauDeGUIDs TGestionJetonsLogin::ListeInterlocuteursLogues()
{
  TypeTableauDeGUIDs r;
  for (std::uint32_t n : FTable->ListeNumeros()) r.push_back(FTable->Ligne(n)->IdInterlocuteurLogin);
  return r;
}

bool TGestionJetonsLogin::RafraichirJeton(const TGUID& AJeton)
{
  const std::uint32_t n = FTable->NumeroDeJeton(AJeton);
  if (!n) return false;
  TypeUtilisateurLogue ligne = *FTable->Ligne(n);
  ligne.InfosUtilisateur.DateLogin = Maintenant();
  FTable->Modifier(n, &ligne);
  return true;
}

// Each row goes through SupprimerLigne: an endpoint holding rows 3 and 8 loses both tokens, and
// one without rows changes nothing.
void TGestionJetonsLogin::SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur)
{
  TypeUtilisateurLogue cle;
  cle.IdInterlocuteurLogin = AIdInterlocuteur;
  for (std::uint32_t n : FTable->IndexInterlocuteur().NumerosPourCle(cle, 0)) SupprimerLigne(n, AInterlocuteur);
}
