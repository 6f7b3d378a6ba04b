// Intrusive reference counts of the toolkit's listener, delegate and node
// objects: AddRef and Release come first among their operations, and the last
// Release deletes the object through its virtual destructor.
#pragma once
#include "toolkit/ToolkitRuntime.h"

class CRefCounted : public ToolkitObject {
 public:
  virtual VOID AddRef() { RefCount_++; }
  // Drops one reference; at zero the object is deleted. Returns the count left.
  virtual INT32 Release() {
    INT32 Left = --RefCount_;
    if (Left == 0) delete this;
    return Left;
  }
  INT32 GetRefCount() const { return RefCount_; }

 protected:
  explicit CRefCounted(INT32 Initial = 1) : RefCount_(Initial) {}
  virtual ~CRefCounted() {}

 private:
  INT32 RefCount_;
};
