// The failures the update service reports with a reason it knows: errors of the result
// family, rebuilt from the reply by their class name, whose messages the user sees.
// Each writes what a plain error writes, then its own fields in the order below.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/Resultat.h"

// The placeholders are filled by position from the argument list in GetMessage, so a reworded text
// must keep their order and kinds: the disk space text takes a string and then an integer.
KV_RESOURCESTRING(ErreursSvcMaj_RS_VersionInexistante_S, "La version %s n'est pas disponible.")
KV_RESOURCESTRING(ErreursSvcMaj_RS_VersionEnCours_S, "La version %s est déjà en cours de téléchargement.")
KV_RESOURCESTRING(ErreursSvcMaj_RS_PlaceDisqueInsuffisante_SD,
                  "Le téléchargement a été annulé. La place disponible sur le lecteur %s est insuffisante (%d Mo restants).")
KV_RESOURCESTRING(ErreursSvcMaj_RS_TypeMimeNonValide_S, "Le Type Mime n'est pas valide : %s")
KV_RESOURCESTRING(ErreursSvcMaj_RS_FichierNonSigne_S, "Le fichier reçu n'est pas correctement signé. Code Erreur : %s")
KV_RESOURCESTRING(ErreursSvcMaj_RS_Installation_S,
                  "Au moins un processus en exécution empêche le lancement de l'installation. %s")
KV_RESOURCESTRING(ErreursSvcMaj_RS_Signature,
                  "Le service de mise à jour ne peut pas vérifier les signatures numériques des exécutables qu'il "
                  "télécharge sur ce poste. Veuillez effectuer les mises à jour Windows.")

// The rejected response's content.
class IErreurTypeMimeNonValide : public virtual IInterface
{
public:
  KV_INTERFACE("{78D86EC1-8609-4030-9B20-338C6A8262D1}")
  virtual std::string GetContenu() = 0;
};

// An error of one string field.
class TSvcMajErreurChaine : public TErreur
{
  // The common base of the errors whose whole detail is one text. It owns the field and its
  // serialization, so a derived class adds just its message.
  KV_CLASSE(TSvcMajErreurChaine, TErreur)
  explicit TSvcMajErreurChaine(TArgCompte AArg = {true}) : TErreur(AArg) {}
  // Takes the text by value and moves it into the field, so a temporary argument is not copied
  // again.
  explicit TSvcMajErreurChaine(std::string AValeur) : FValeur(std::move(AValeur)) {}
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Replaces the value held by an object built through the default constructor, which starts with
  // an empty text.
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  const std::string& Valeur() const { return FValeur; }

private:
  // Private even to the derived classes, which read it through Valeur.
  std::string FValeur;
};

// The value is the version that was asked for. Its serialized fields are the same as those of its
// three sibling classes, so the class name alone tells them apart when read back.
class TSvcMajErreurVersionInexistante : public TSvcMajErreurChaine
{
  KV_CLASSE(TSvcMajErreurVersionInexistante, TSvcMajErreurChaine)
  using TSvcMajErreurChaine::TSvcMajErreurChaine;
  std::string GetMessage() override;
};

// The value is the version whose download is already running.
class TSvcMajErreurVersionEnCours : public TSvcMajErreurChaine
{
  KV_CLASSE(TSvcMajErreurVersionEnCours, TSvcMajErreurChaine)
  using TSvcMajErreurChaine::TSvcMajErreurChaine;
  std::string GetMessage() override;
};

// The value is shown as the error code of the signature check, yet it travels as text and is never
// parsed here.
class TSvcMajErreurFichierNonSigne : public TSvcMajErreurChaine
{
  KV_CLASSE(TSvcMajErreurFichierNonSigne, TSvcMajErreurChaine)
  using TSvcMajErreurChaine::TSvcMajErreurChaine;
  std::string GetMessage() override;
};

// The value ends the sentence as free text, after the statement that a running process blocks the
// installation.
class TSvcMajErreurInstallation : public TSvcMajErreurChaine
{
  KV_CLASSE(TSvcMajErreurInstallation, TSvcMajErreurChaine)
  using TSvcMajErreurChaine::TSvcMajErreurChaine;
  std::string GetMessage() override;
};

// Holds just the numeric code; the sentence is worked out when GetMessage is called.
class TSvcMajErreurConnecWinHttp : public TErreur
{
  KV_CLASSE(TSvcMajErreurConnecWinHttp, TErreur)
  explicit TSvcMajErreurConnecWinHttp(TArgCompte AArg = {true}) : TErreur(AArg) {}
  // An integer argument selects this constructor, while no argument selects the one above.
  explicit TSvcMajErreurConnecWinHttp(std::int32_t ACodeErreur) : FCodeErreur(ACodeErreur) {}
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // The text of the journal event of the same code.
  std::string GetMessage() override;

private:
  // Signed, and passed unchanged to the journal event.
  std::int32_t FCodeErreur = 0;
};

// Reports a download cancelled for lack of room, with the space left and the drive.
class TSvcMajErreurPlaceDisqueInsuffisante : public TErreur
{
  KV_CLASSE(TSvcMajErreurPlaceDisqueInsuffisante, TErreur)
  explicit TSvcMajErreurPlaceDisqueInsuffisante(TArgCompte AArg = {true}) : TErreur(AArg) {}
  // The parameters follow the serialized order, not the order of the message.
  TSvcMajErreurPlaceDisqueInsuffisante(std::int32_t APlaceLibreMo, std::string ALecteur)
      : FPlaceLibreMo(APlaceLibreMo), FLecteur(std::move(ALecteur))
  {
  }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  std::string GetMessage() override;

private:
  // Megabytes, as the message states.
  std::int32_t FPlaceLibreMo = 0;
  std::string FLecteur;
};

// Besides its message, gives access to the rejected content through the interface, so a caller can
// reach it without knowing this class.
class TSvcMajErreurTypeMimeNonValide : public TErreur, public virtual IErreurTypeMimeNonValide
{
  KV_CLASSE(TSvcMajErreurTypeMimeNonValide, TErreur)
  KV_INTERFACES(IErreurTypeMimeNonValide)
  explicit TSvcMajErreurTypeMimeNonValide(TArgCompte AArg = {true}) : TErreur(AArg) {}
  // Two strings in a row: the type first, then the content. The compiler cannot notice a swap.
  TSvcMajErreurTypeMimeNonValide(std::string ATypeMime, std::string AContenu)
      : FTypeMime(std::move(ATypeMime)), FContenu(std::move(AContenu))
  {
  }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  std::string GetMessage() override;
  // Returns a copy, so the result outlives the error object.
  std::string GetContenu() override { return FContenu; }

private:
  std::string FTypeMime;
  // Serialized after the type and left out of the message.
  std::string FContenu;
};

// Writes exactly what a plain error writes.
class TSvcMajErreurSignature : public TErreur
{
  KV_CLASSE(TSvcMajErreurSignature, TErreur)
  explicit TSvcMajErreurSignature(TArgCompte AArg = {true}) : TErreur(AArg) {}
  // A fixed sentence without placeholders, hence no field and no serialization of its own.
  std::string GetMessage() override;
};

// The eight error classes, in the order they are declared at start.
std::span<const TClass> ClassesErreursSvcMaj();
