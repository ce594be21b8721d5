// A sorted map from strings to values (objects), optionally with several values per
// key, a second index by value, and ownership of the values. Keys compare
// ordinally, values as addresses. Entries freed by a removal are reused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class TAssociationStringObject_BASE : public TObjetInterfacable
{
  KV_CLASSE(TAssociationStringObject_BASE, TObjetInterfacable)
  TAssociationStringObject_BASE(bool ACompteReferences, bool AClesUniques, bool AProprietaire, bool AIndexValeurs,
                                void* AValeurNulle);

  // The null value removes the key's association.
  void Affecter(const std::string& ACle, void* AValeur);
  // The key's value (the first one with several values per key), or the null value.
  void* Valeur(const std::string& ACle) const;
  std::int32_t NombreAssociations() const { return FNbAssociations; }
  std::int32_t NombreCles() const;
  // Releases every owned value once and empties the map.
  void Vider();

  // Enumerations by key (distinct keys in order) and by value (distinct values in order).
  bool PremiereCle(std::string& ACle);
  bool CleSuivante(std::string& ACle);
  bool PremiereValeur(void*& AValeur);
  bool ValeurSuivante(void*& AValeur);

protected:
  ~TAssociationStringObject_BASE() override;
  virtual void LibererValeur(void* AValeur) { (void)AValeur; }

private:
  struct TEntree
  {
    std::string Cle;
    void* Valeur;
  };
  std::int32_t ComparerCles(std::int32_t A, const std::string& ACle, void* AValeur) const;
  std::int32_t ComparerValeurs(std::int32_t A, void* AValeur, const std::string& ACle) const;
  // The first position in the key index whose key is not below ACle.
  std::int32_t ChercherCle(const std::string& ACle, bool& ATrouve) const;
  void InsererDansIndex(std::int32_t AEntree);
  void RetirerDesIndex(std::int32_t AEntree);
  void RetirerEntree(std::int32_t APositionIndex);
  bool ValeurEncoreTenue(void* AValeur) const;

  std::vector<TEntree> FEntrees;
  std::vector<std::int32_t> FLibres;
  std::vector<std::int32_t> FIndexCles;
  std::vector<std::int32_t> FIndexValeurs;
  std::int32_t FNbUtilisees = 0;
  std::int32_t FNbAssociations = 0;
  std::int32_t FCurseurCle = -1;
  std::int32_t FCurseurValeur = -1;
  bool FClesUniques;
  bool FProprietaire;
  bool FIndexValeursMaintenu;
  void* FValeurNulle;
};

// Objects by unique key; with ownership the map frees the objects it lets go.
class TAssociationStringObject : public TAssociationStringObject_BASE
{
  KV_CLASSE(TAssociationStringObject, TAssociationStringObject_BASE)
  TAssociationStringObject(bool AProprietaire, bool AIndexValeurs, bool ACompteReferences = false)
      : TAssociationStringObject_BASE(ACompteReferences, true, AProprietaire, AIndexValeurs, nullptr)
  {
  }
  void Affecter(const std::string& ACle, TObject* AObjet) { TAssociationStringObject_BASE::Affecter(ACle, AObjet); }
  TObject* Valeur(const std::string& ACle) const
  {
    return static_cast<TObject*>(TAssociationStringObject_BASE::Valeur(ACle));
  }

protected:
  ~TAssociationStringObject() override { Vider(); }
  void LibererValeur(void* AValeur) override;
};
