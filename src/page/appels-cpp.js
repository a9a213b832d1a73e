// The JavaScript side of each C++ function bound for the page (an Emscripten
// library, linked with --js-library; it replaces the toolchain's own
// `craftInvokerFunction`).
//
// Built without dynamic code (the page's policy forbids eval), the
// toolchain's invoker keeps ONE array of wired arguments per bound function,
// shared by all its calls. A call made while another call of the same
// function is still running overwrote the outer call's arguments: the page's
// own code dispatches events synchronously into C++ (the click of a download
// link, a focus), so the event handler ran inside itself; on its return the
// outer call freed the inner call's text a second time. The memory then had
// two owners, and a later export could print a figure from someone else's
// bytes. Here every call keeps its own wired arguments and destructors.
//
// Plain JavaScript with no preprocessor lines, so that a node test can load
// it with a stand-in for mergeInto.
mergeInto(LibraryManager.library, {
  $craftInvokerFunction__deps: ['$runDestructors', '$throwBindingError'],
  $craftInvokerFunction: function(humanName, argTypes, classType, cppInvokerFunc, cppTargetFunc) {
    var argCount = argTypes.length;
    if (argCount < 2) {
      throwBindingError("argTypes array size mismatch! Must at least get return value and 'this' types!");
    }
    var isClassMethodFunc = argTypes[1] !== null && classType !== null;
    // A type without a destructor of its own leaves its clean-up in the
    // destructors list; otherwise each wired argument is destroyed by its type.
    var needsDestructorStack = false;
    for (var i = 1; i < argTypes.length; ++i) {
      if (argTypes[i] !== null && argTypes[i].destructorFunction === undefined) {
        needsDestructorStack = true;
        break;
      }
    }
    var returns = argTypes[0].name !== 'void';
    var expectedArgCount = argCount - 2;
    return function() {
      if (arguments.length !== expectedArgCount) {
        throwBindingError('function ' + humanName + ' called with ' + arguments.length +
          ' arguments, expected ' + expectedArgCount + ' args!');
      }
      var destructors = [];
      var invokerFuncArgs = [cppTargetFunc];
      var thisWired;
      if (isClassMethodFunc) {
        thisWired = argTypes[1]['toWireType'](destructors, this);
        invokerFuncArgs.push(thisWired);
      }
      var argsWired = new Array(expectedArgCount);
      for (var a = 0; a < expectedArgCount; ++a) {
        argsWired[a] = argTypes[a + 2]['toWireType'](destructors, arguments[a]);
        invokerFuncArgs.push(argsWired[a]);
      }
      var rv = cppInvokerFunc.apply(null, invokerFuncArgs);
      if (needsDestructorStack) {
        runDestructors(destructors);
      } else {
        for (var k = isClassMethodFunc ? 1 : 2; k < argTypes.length; k++) {
          var param = k === 1 ? thisWired : argsWired[k - 2];
          if (argTypes[k].destructorFunction !== null) argTypes[k].destructorFunction(param);
        }
      }
      if (returns) return argTypes[0]['fromWireType'](rv);
    };
  },
});
