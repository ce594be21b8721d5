// What a test console hears of the relay's file system: every answer and every passed-on
// request, by call identifier. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "relay/remoteadmin/SystemeFichierADistance.h"

namespace essai
{
// Each notification goes through Noter, which counts it and returns the record to fill with the
// arguments worth keeping. A request and an answer with the same identifier share one record,
// whose Operation names the latest of them. Records are not erased here, so a long-lived listener
// keeps them all.
class TEcouteSystemeFichiers : public TObjetInterfacable, public virtual IServiceNotifSystemeFichierADistance
{
public:
  KV_INTERFACES(IServiceNotifSystemeFichierADistance)
  using Heritee = TObjetInterfacable;
  TEcouteSystemeFichiers() : TObjetInterfacable(true) {}

  // One shape for all operations: a method fills only the fields it has values for, so Operation
  // must be read first to know which ones mean something.
  struct TRecu
  {
    std::string Operation;
    bool Booleen = false;
    std::string Texte;
    std::vector<std::string> Noms;
    TFichierOuRepertoireDynArray Entrees;
    TDisqueOuPartageDynArray Disques, Partages;
    TBytes Contenu;
  };
  // References to the elements of an unordered_map survive a rehash, so the record Noter returns
  // stays valid when later calls add others.
  std::unordered_map<TGUID, TRecu, THachageGUID> Recus;
  // Counts calls, not identifiers: a request and its answer under one identifier give Nombre = 2
  // and one entry in Recus.
  std::size_t Nombre = 0;

  TRecu& Noter(const TGUID& I, const char* AOperation)
  {
    ++Nombre;
    // Creates the record on the first call with this identifier and reuses it afterwards without
    // clearing it. After GetRepertoiresEtFichiersAsync and its answer, Noms still holds the
    // request's list beside the answer's Entrees.
    TRecu& r = Recus[I];
    r.Operation = AOperation;
    return r;
  }
  void GetInfosServeurAsync(const std::string& C, const TGUID& I) override { Noter(I, "GetInfosServeurAsync").Texte = C; }
  void SurReponseInfosServeurAsync(const TGUID& I, const std::string& U, const std::string&, const std::string& M,
                                   const TDisqueOuPartageDynArray& L, const TDisqueOuPartageDynArray& P) override
  {
    TRecu& r = Noter(I, "SurReponseInfosServeurAsync");
    // Two texts share one field: "a" and "b" are kept as "a|b". The unnamed string between them is
    // dropped.
    r.Texte = U + "|" + M;
    r.Disques = L;
    r.Partages = P;
  }
  void GetPartageMemorisesAsync(const std::string&, const TGUID& I) override { Noter(I, "GetPartageMemorisesAsync"); }
  void SurReponsePartageMemorisesAsync(const TGUID& I, const TDisqueOuPartageDynArray& A) override
  {
    Noter(I, "SurReponsePartageMemorisesAsync").Partages = A;
  }
  void EstUnCheminAccessibleAsync(const std::string&, const TGUID& I, const std::string&, bool, bool) override
  {
    Noter(I, "EstUnCheminAccessibleAsync");
  }
  void SurReponseEstUnCheminAccessibleAsync(const TGUID& I, bool A) override
  {
    // False is also the field's initial value, so only Operation tells a negative answer from
    // none.
    Noter(I, "SurReponseEstUnCheminAccessibleAsync").Booleen = A;
  }
  void TesterDroitEcritureFichierAsync(const std::string&, const TGUID& I, const std::string&) override
  {
    Noter(I, "TesterDroitEcritureFichierAsync");
  }
  void SurReponseTestDroitEcritureFichierAsync(const TGUID& I, bool A, const std::string& T) override
  {
    TRecu& r = Noter(I, "SurReponseTestDroitEcritureFichierAsync");
    r.Booleen = A;
    r.Texte = T;
  }
  void GetRepertoiresFilsAsync(const std::string&, const TGUID& I, const std::string&, bool) override
  {
    Noter(I, "GetRepertoiresFilsAsync");
  }
  void SurReponseRepertoiresFilsAsync(const TGUID& I, const std::vector<std::string>& A) override
  {
    // Replaces the whole list, including one a request left under the same identifier.
    Noter(I, "SurReponseRepertoiresFilsAsync").Noms = A;
  }
  void GetRepertoiresEtFichiersAsync(const std::string& C, const TGUID& I, const std::string& P,
                                     const std::vector<std::string>& F, bool) override
  {
    TRecu& r = Noter(I, "GetRepertoiresEtFichiersAsync");
    r.Texte = C + "|" + P;
    r.Noms = F;
  }
  void SurReponseRepertoiresEtFichiersAsync(const TGUID& I, const TFichierOuRepertoireDynArray& A) override
  {
    Noter(I, "SurReponseRepertoiresEtFichiersAsync").Entrees = A;
  }
  void CreerDossierAsync(const std::string&, const TGUID& I, const std::string&, const std::string&) override
  {
    Noter(I, "CreerDossierAsync");
  }
  // Nothing but the identifier comes with this answer; Operation alone shows that it arrived.
  void SurReponseCreerDossierAsync(const TGUID& I) override { Noter(I, "SurReponseCreerDossierAsync"); }
  void RenommerDossierAsync(const std::string&, const TGUID& I, const std::string&, const std::string&,
                            const std::string&) override
  {
    Noter(I, "RenommerDossierAsync");
  }
  void SurReponseRenommerDossierAsync(const TGUID& I) override { Noter(I, "SurReponseRenommerDossierAsync"); }
  void DeclarerPartageAsync(const std::string&, const TGUID& I, const std::string&) override { Noter(I, "DeclarerPartageAsync"); }
  void SurReponseDeclarerPartageAsync(const TGUID& I) override { Noter(I, "SurReponseDeclarerPartageAsync"); }
  void SupprimerDeclarationPartageAsync(const std::string&, const TGUID& I, const std::string&) override
  {
    Noter(I, "SupprimerDeclarationPartageAsync");
  }
  void SurReponseSupprimerDeclarationPartageAsync(const TGUID& I) override
  {
    Noter(I, "SurReponseSupprimerDeclarationPartageAsync");
  }
  void RecupererContenuFichierAsync(const std::string&, const TGUID& I, const std::string&) override
  {
    Noter(I, "RecupererContenuFichierAsync");
  }
  void SurReponseRecupererContenuFichierAsync(const TGUID& I, const TBytes& A) override
  {
    // An empty file leaves Contenu as it was at the start; Operation shows that the answer came.
    Noter(I, "SurReponseRecupererContenuFichierAsync").Contenu = A;
  }
  void EnregistrerContenuFichierAsync(const std::string&, const TGUID& I, const std::string&, const TBytes&) override
  {
    // Neither the path nor the bytes to write are kept, only the fact that the request was passed
    // on.
    Noter(I, "EnregistrerContenuFichierAsync");
  }
  void SurReponseEnregistrerContenuFichierAsync(const TGUID& I, bool A) override
  {
    Noter(I, "SurReponseEnregistrerContenuFichierAsync").Booleen = A;
  }
  // The error takes over Operation and Texte under the failed call's identifier; the other fields
  // keep what earlier calls put there.
  void SurException(const TGUID& I, const std::string& M) override { Noter(I, "SurException").Texte = M; }
};


}  // namespace essai
