// Root classes of the engine's object model: TObject (anything a container
// can hold and free) and TPersistent (an object whose values can be copied
// into another of a compatible class).
#ifndef TOVIK_SUPPORT_PERSISTENT_H_
#define TOVIK_SUPPORT_PERSISTENT_H_

#include "platform/errors.h"

namespace tovik {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TPersistent : public TObject {
 public:
  // Copies the values of `source` into this object. A class that does not
  // know the source's class passes it to the source's CopyTo; when neither
  // knows the other the copy is impossible and raises.
  virtual void CopyFrom(const TPersistent& source) { source.CopyTo(*this); }
  virtual void CopyTo(TPersistent& /*destination*/) const {
    throw Exception("Cannot assign an object of this class");
  }
};

}  // namespace tovik

#endif  // TOVIK_SUPPORT_PERSISTENT_H_
